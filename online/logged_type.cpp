/*
 * Maps the stored login type to a start-up path by exact comparison, so "guest" in lower case
 * gives None, as a missing value does.
 */
#include "online/logged_type.h"

namespace login {

LoginPath loginPathFor(const std::optional<std::string>& loggedType) {
    if (!loggedType) {
        return LoginPath::None;
    }
    if (*loggedType == kLoggedSocial) {
        return LoginPath::Social;
    }
    if (*loggedType == kLoggedGuest) {
        return LoginPath::Guest;
    }
    if (*loggedType == kLoggedEmail) {
        return LoginPath::Email;
    }
    return LoginPath::None;
}

} // namespace login
