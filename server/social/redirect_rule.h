#pragma once
// Where the sign-in page may send its answer. An open redirect would hand a person's access token
// to any site that links to the page, so an address is taken only when it stays on the device
// that asked or the operator listed it:
//  - exactly one of the addresses the operator listed (no prefixes: "https://a.example" as a
//    prefix would also let "https://a.example.evil.test" through);
//  - http or https to a loopback host (127.0.0.1, [::1], localhost) on any port, the way a
//    desktop app listens for its own answer;
//  - a private-use scheme of an installed app, named like a reversed domain ("com.marbolt.app:")
//    so that it cannot be http, https, javascript, data, file or any other scheme a browser knows.
// Never a fragment (the token travels in it), never white space or control characters.

#include <string>
#include <string_view>
#include <vector>

namespace server::social {

/// True when the sign-in page may redirect to uri.
bool isAllowedRedirect(std::string_view uri, const std::vector<std::string>& allowList);

} // namespace server::social
