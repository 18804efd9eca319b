#pragma once
// The HTML of the account recovery page: a form for the new password, and the pages that say
// how it went. Everything from the request is escaped; the headers forbid caching (the page's
// address holds a live token), framing and scripts.

#include <string>

#include "server/core/http.h"

namespace server::backend {

/// The form that posts the token and the new password (twice) back to /recover.
HttpResponse recoveryForm(const std::string& token, const std::string& problem);
/// A page that only says something ("Password changed", "Link expired").
HttpResponse recoveryMessage(int status, const std::string& title, const std::string& text);

} // namespace server::backend
