/*
 * Turns name=value text, such as a query string, into decoded pairs, and escapes text for use in
 * URLs and HTML. ofTarget passes what follows the first ? to parse, which splits on raw & and =
 * before urlDecode runs, so an encoded separator stays inside its name or value. Pairs keep their
 * order and duplicates, and lookups compare decoded names exactly, case included.
 */
#include "server/social/url_form.h"

namespace server::social {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// One malformed escape rejects the whole text. "%2F" gives 2 * 16 + 15 = 47, a slash; decoded
// bytes are not checked as UTF-8 and may include NUL.
std::optional<std::string> urlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            // "%4" stops here, since 0 + 2 >= 2, before text[i + 2] could read past the end.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string urlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned keeps bytes above 127 from going negative, so c >> 4 stays within kHex: byte 0xE9
    // becomes %E9.
    for (const unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

UrlForm UrlForm::parse(std::string_view text) {
    UrlForm form;
    while (!text.empty()) {
        const auto end = text.find('&');
        const auto pair = text.substr(0, end);
        // The last pair needs its own case: npos + 1 wraps to 0 and the loop would never end.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (pair.empty())
            continue;
        const auto eq = pair.find('=');
        auto name = urlDecode(pair.substr(0, eq));
        // "a" and "a=" both yield an empty value; "a=b=c" yields "b=c".
        auto value =
            urlDecode(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
        // A pair that fails to decode is dropped alone; the others survive.
        if (name && value)
            form.pairs_.emplace_back(std::move(*name), std::move(*value));
    }
    return form;
}

UrlForm UrlForm::ofTarget(std::string_view target) {
    const auto q = target.find('?');
    return q == std::string_view::npos ? UrlForm{} : parse(target.substr(q + 1));
}

// The first duplicate wins; nullopt means absent, unlike a present but empty value.
std::optional<std::string> UrlForm::get(std::string_view name) const {
    for (const auto& [key, value] : pairs_)
        if (key == name)
            return value;
    return std::nullopt;
}

std::vector<std::string> UrlForm::all(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [key, value] : pairs_)
        if (key == name)
            out.push_back(value);
    return out;
}

} // namespace server::social
