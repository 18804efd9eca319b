/*
 * Builds the HTML of the sign-in dialog as one string, without scripts. The form posts nonce,
 * identity, name, perm and choice back to /social/dialog/oauth, so these names must match what the
 * handler of that address reads. Both page builders start from the same head and close the
 * document themselves.
 */
#include "server/social/sign_in_page.h"

#include "server/social/url_form.h"

namespace server::social {
namespace {

std::string describe(const std::string& permission) {
    if (permission == kEmail)
        return "your e-mail address";
    if (permission == kUserFriends)
        return "your friend list";
    return permission;
}

// Ends with the body element open, so the caller has to close body and html. The title is escaped
// here; escaping it earlier as well would show the reader entities.
std::string head(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           escapeHtml(title) +
           "</title><style>body{font-family:sans-serif;max-width:28em;margin:2em auto;padding:0 "
           "1em}li{list-style:none;margin:.4em 0}img{vertical-align:middle;border-radius:50%;"
           "margin-right:.5em}.problem{color:#b00}button{margin-right:1em}</style></head><body>";
}

} // namespace

std::string renderSignInPage(const SignInPage& page) {
    std::string html = head("Sign in");
    html += "<h1>Sign in</h1><p><b>" + escapeHtml(page.app) + "</b> asks for your public profile";
    // The sentence already names the public profile, so the last item gets " and " and those
    // before it ", ". With email and user_friends it reads "your public profile, your e-mail
    // address and your friend list".
    for (std::size_t i = 0; i < page.requested.size(); ++i)
        html += (i + 1 == page.requested.size() ? " and " : ", ") + describe(page.requested[i]);
    html += ".</p>";
    if (!page.problem.empty())
        html += "<p class=\"problem\">" + escapeHtml(page.problem) + "</p>";
    html += "<form method=\"post\" action=\"/social/dialog/oauth\">"
            "<input type=\"hidden\" name=\"nonce\" value=\"" +
            escapeHtml(page.nonce) + "\"><ul>";
    // pictureUrls runs parallel to identities: a shorter list makes at() throw std::out_of_range
    // instead of reading past its end.
    for (std::size_t i = 0; i < page.identities.size(); ++i) {
        const auto& identity = page.identities[i];
        html += "<li><label><input type=\"radio\" name=\"identity\" value=\"" +
                escapeHtml(identity.id) + "\"" + (i == 0 ? " checked" : "") + "><img src=\"" +
                escapeHtml(page.pictureUrls.at(i)) + "\" width=\"40\" height=\"40\" alt=\"\">" +
                escapeHtml(identity.name) + "</label></li>";
    }
    // Wrapped in std::string because two character pointers cannot be added. This choice is
    // preselected when there is no identity to pick, so the form starts with one radio button
    // checked either way.
    html += std::string("<li><label><input type=\"radio\" name=\"identity\" value=\"new\"") +
            (page.identities.empty() ? " checked" : "") +
            ">New identity named </label><input type=\"text\" name=\"name\" maxlength=\"64\">"
            "</li></ul>";
    for (const auto& permission : page.requested)
        html += "<p><label><input type=\"checkbox\" name=\"perm\" value=\"" +
                escapeHtml(permission) + "\" checked>Share " + escapeHtml(describe(permission)) +
                "</label></p>";
    html += "<p><button type=\"submit\" name=\"choice\" value=\"grant\">Continue</button>"
            "<button type=\"submit\" name=\"choice\" value=\"cancel\">Cancel</button></p>"
            "</form></body></html>\n";
    return html;
}

std::string renderMessagePage(const std::string& title, const std::string& text) {
    return head(title) + "<h1>" + escapeHtml(title) + "</h1><p>" + escapeHtml(text) +
           "</p></body></html>\n";
}

server::HttpHeaders pageHeaders() {
    // The style sheet of head() is inline, hence 'unsafe-inline' for styles; pictures load from
    // the page's own origin, and default-src 'none' blocks scripts.
    return {{"Cache-Control", "no-store"},
            {"X-Frame-Options", "DENY"},
            {"Referrer-Policy", "no-referrer"},
            {"Content-Security-Policy",
             "default-src 'none'; img-src 'self'; style-src 'unsafe-inline'; "
             "frame-ancestors 'none'"}};
}

} // namespace server::social
