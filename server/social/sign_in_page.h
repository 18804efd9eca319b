#pragma once
// The HTML of the sign-in page. Everything that came from a person or a request is escaped.

#include <string>
#include <vector>

#include "server/core/http.h"
#include "server/social/social_directory.h"

namespace server::social {

/// What the sign-in page shows.
struct SignInPage {
    std::string app;
    std::string nonce;
    std::vector<Identity> identities;
    std::vector<std::string> pictureUrls; ///< one per identity
    std::vector<std::string> requested;   ///< permissions asked for besides public_profile
    std::string problem;                  ///< shown above the form when not empty
};

std::string renderSignInPage(const SignInPage& page);
/// A page that only says something (an expired form, a refused address).
std::string renderMessagePage(const std::string& title, const std::string& text);

/// The headers every page of the sign-in carries: never cached, never framed (a framed grant
/// button could be clicked by a person who does not see it), no scripts.
server::HttpHeaders pageHeaders();

} // namespace server::social
