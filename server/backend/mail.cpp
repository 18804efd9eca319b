/*
 * Builds the text of a mail in two phases: formatMail first checks the addresses, the header
 * values and the body, and only then starts on the output, so a refusal never yields partial text.
 * Names and subjects go out as they are when ASCII and as encoded words otherwise, while the body
 * stays 8-bit UTF-8. Time and Message-ID come from the caller, so equal arguments give equal text.
 */
#include "server/backend/mail.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "server/backend/sodium_start.h"

namespace server::backend {
namespace {

// RFC 5322 allows 998 octets per line; subjects longer than this are refused, not folded.
constexpr std::size_t kMaxLine = 998;
constexpr std::size_t kMaxSubject = 400;
constexpr std::size_t kMaxAddress = 254;

MailFailure badHeader(std::string message) {
    return {MailError::BadHeader, std::move(message)};
}

bool hasControl(std::string_view text) {
    // Reading the bytes as unsigned matters: where char is signed, the bytes of a UTF-8 letter are
    // negative and would pass for values below 0x20.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

bool isAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

// A bare addr-spec: one '@', something on each side, none of the characters that would let
// the value be read as a list, a comment or a display name.
bool isPlainAddress(std::string_view address) {
    if (address.empty() || address.size() > kMaxAddress || hasControl(address) || !isAscii(address))
        return false;
    const auto at = address.find('@');
    // Refuses "@b", "ab", "a@" and "a@b@c" in that order of tests.
    if (at == 0 || at == std::string_view::npos || at + 1 == address.size() ||
        address.find('@', at + 1) != std::string_view::npos)
        return false;
    return address.find_first_of(" <>()[],;:\"\\") == std::string_view::npos;
}

std::string base64(std::string_view bytes) {
    // The encoded length includes a terminating NUL: 39 bytes need 53 characters of room, and the
    // resize below cuts the string back to the 52 that count.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Non-ASCII text as RFC 2047 encoded words, each short enough for one folded line, split only
// between UTF-8 characters.
std::string encodedWords(std::string_view text) {
    // 39 bytes make 52 base64 characters: with its markers and the longest header name in
    // front, a word still fits the 78 characters a mail line should keep to.
    constexpr std::size_t kChunk = 39;
    std::string out;
    while (!text.empty()) {
        std::size_t size = std::min(kChunk, text.size());
        // A byte of the form 10xxxxxx continues a character, so the cut moves back until the next
        // word would begin on a first byte. Twenty two-byte characters are 40 bytes: byte 39 is a
        // continuation, so the first word takes 38 bytes and the second the last 2.
        while (size < text.size() && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
            --size;
        // A line end followed by a space continues the same header; readers drop the white space
        // between neighbouring encoded words, so the text joins up again.
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + base64(text.substr(0, size)) + "?=";
        text.remove_prefix(size);
    }
    return out;
}

std::string headerText(std::string_view text) {
    return isAscii(text) ? std::string(text) : encodedWords(text);
}

// An encoded word must not stand inside quotes, so only the ASCII form is quoted. There a quote or
// backslash gets a backslash in front: a"b becomes "a\"b".
std::string displayName(std::string_view name) {
    if (!isAscii(name))
        return encodedWords(name);
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\')
            quoted.push_back('\\');
        quoted.push_back(c);
    }
    return quoted + "\"";
}

// The body with every line end as CRLF; nullopt for a NUL or an over-long line.
std::optional<std::string> normalisedBody(std::string_view body) {
    std::string out;
    std::size_t line = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '\0')
            return std::nullopt;
        if (c == '\r' || c == '\n') {
            // CR LF counts as one line end, while a lone CR or a lone LF is one by itself:
            // "a\rb\n" becomes "a\r\nb\r\n".
            if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n')
                ++i;
            out += "\r\n";
            line = 0;
            continue;
        }
        // The count leaves out the line end, so 998 bytes pass and the 999th refuses the body.
        if (++line > kMaxLine)
            return std::nullopt;
        out.push_back(c);
    }
    // An empty body becomes a single CRLF; one that already ends in a line end gets no second.
    if (!out.ends_with("\r\n"))
        out += "\r\n";
    return out;
}

} // namespace

std::string mailDate(int64_t unixSeconds) {
    // Fixed English names, because a mail date must not follow the locale of the process. The
    // order matches tm_wday, which starts at Sunday, and tm_mon, which starts at 0.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t time = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char out[40];
    std::snprintf(out, sizeof out, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[utc.tm_wday],
                  utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                  utc.tm_sec);
    return out;
}

std::string newMessageId(std::string_view fromAddress) {
    startSodium();
    unsigned char bits[16];
    randombytes_buf(bits, sizeof bits);
    char hex[sizeof bits * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bits, sizeof bits);
    // The address is not checked here, and one without '@' gets the domain "localhost". formatMail
    // later refuses control characters in the finished id.
    const auto at = fromAddress.find('@');
    const auto domain =
        at == std::string_view::npos ? std::string_view("localhost") : fromAddress.substr(at + 1);
    return "<" + std::string(hex) + "@" + std::string(domain) + ">";
}

std::variant<std::string, MailFailure> formatMail(const Mail& mail, int64_t unixSeconds,
                                                  std::string_view messageId) {
    if (!isPlainAddress(mail.from))
        return badHeader("sender address is not a plain address");
    if (!isPlainAddress(mail.to))
        return badHeader("recipient address is not a plain address");
    if (hasControl(mail.fromName) || hasControl(mail.subject) || hasControl(messageId))
        return badHeader("header value holds a control character");
    if (mail.subject.size() > kMaxSubject || mail.fromName.size() > kMaxSubject)
        return badHeader("subject or sender name too long");
    const auto body = normalisedBody(mail.body);
    if (!body)
        return MailFailure{MailError::BadBody, "body holds a NUL byte or an over-long line"};

    std::string out;
    out += "From: ";
    // After encoded words the address starts on a continuation line of its own, so it adds nothing
    // to the length of the last word's line.
    if (!mail.fromName.empty())
        out += displayName(mail.fromName) + (isAscii(mail.fromName) ? " <" : "\r\n <") + mail.from +
               ">";
    else
        out += mail.from;
    out += "\r\nTo: " + mail.to;
    out += "\r\nSubject: " + headerText(mail.subject);
    out += "\r\nDate: " + mailDate(unixSeconds);
    out += "\r\nMessage-ID: " + std::string(messageId);
    out += "\r\nMIME-Version: 1.0";
    out += "\r\nContent-Type: text/plain; charset=utf-8";
    out += "\r\nContent-Transfer-Encoding: 8bit";
    // The first CRLF ends the last header and the second is the blank line that separates headers
    // from body.
    out += "\r\n\r\n";
    out += *body;
    return out;
}

} // namespace server::backend
