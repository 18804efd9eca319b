/*
 * Decides whether an address may receive a redirect. isAllowedRedirect first refuses empty or
 * overlong text and forbidden characters, then accepts an exact list entry, a loopback address or
 * a private-use scheme. The refusals come first so that they hold for listed addresses too.
 */
#include "server/social/redirect_rule.h"

#include <algorithm>

namespace server::social {
namespace {

constexpr std::size_t kMaxRedirectLength = 2048;

bool isSchemeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool allDigits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

/// "http(s)://host[:port]" followed by the end, a path or a query, with a loopback host.
bool isLoopback(std::string_view uri) {
    std::string_view rest;
    if (uri.starts_with("http://"))
        rest = uri.substr(7);
    else if (uri.starts_with("https://"))
        rest = uri.substr(8);
    else
        return false;
    const auto end = rest.find_first_of("/?");
    const auto authority = rest.substr(0, end);
    for (const std::string_view host : {"127.0.0.1", "[::1]", "localhost"}) {
        if (!authority.starts_with(host))
            continue;
        // Only a port of digits may follow the host: "localhost:8080" passes, while
        // "localhost.example" and "localhost:" do not.
        const auto after = authority.substr(host.size());
        if (after.empty() || (after[0] == ':' && allDigits(after.substr(1))))
            return true;
    }
    return false;
}

/// "com.example.app:..." — lower-case, starting with a letter, holding a dot.
bool isPrivateUseScheme(std::string_view uri) {
    const auto colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    const auto scheme = uri.substr(0, colon);
    // "com.example.app:/done" passes; "http:" has no dot, "com.:" ends in one, and "Com.example:"
    // starts with a capital.
    return scheme[0] >= 'a' && scheme[0] <= 'z' && std::ranges::all_of(scheme, isSchemeChar) &&
           scheme.find('.') != std::string_view::npos && !scheme.ends_with('.');
}

} // namespace

bool isAllowedRedirect(std::string_view uri, const std::vector<std::string>& allowList) {
    if (uri.empty() || uri.size() > kMaxRedirectLength)
        return false;
    // Read as unsigned char, since where char is signed a byte from 0x80 up would be negative and
    // count as below a space.
    if (std::ranges::any_of(uri, [](unsigned char c) { return c <= ' ' || c == 0x7f || c == '#'; }))
        return false;
    if (std::ranges::find(allowList, uri) != allowList.end())
        return true;
    return isLoopback(uri) || isPrivateUseScheme(uri);
}

} // namespace server::social
