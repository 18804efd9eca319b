/*
 * Builds the recovery pages by joining strings and wraps them in responses that share one set of
 * headers, the sign-in pages' headers with one policy directive added.
 */
#include "server/backend/recovery_page.h"

#include "server/social/sign_in_page.h"
#include "server/social/url_form.h"

namespace server::backend {
namespace {

// form-action does not fall back to default-src, so the policy has to name it for the browser to
// limit where the form may post. Only a header of exactly this name is extended; if none is there,
// nothing is added. In a policy the first directive of a name counts, so an earlier form-action
// would win over this one.
HttpHeaders headers() {
    auto all = social::pageHeaders();
    for (auto& [name, value] : all)
        if (name == "Content-Security-Policy")
            value += "; form-action 'self'";
    return all;
}

} // namespace

HttpResponse recoveryForm(const std::string& token, const std::string& problem) {
    using social::escapeHtml;
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>New password</title><style>body{font-family:sans-serif;max-width:28em;"
        "margin:2em auto;padding:0 1em}.problem{color:#b00}label{display:block;margin:.6em 0}"
        "</style></head><body><h1>New password</h1>";
    // An empty `problem` means the plain form. With a text the form comes back with status 200 as
    // well, and both password fields start empty.
    if (!problem.empty())
        html += "<p class=\"problem\">" + escapeHtml(problem) + "</p>";
    html += "<form method=\"post\" action=\"/recover\"><input type=\"hidden\" name=\"token\" "
            "value=\"" +
            escapeHtml(token) +
            "\"><label>New password <input type=\"password\" name=\"password\" minlength=\"6\" "
            "autocomplete=\"new-password\" required></label><label>Again <input "
            "type=\"password\" name=\"again\" minlength=\"6\" autocomplete=\"new-password\" "
            "required></label><p><button type=\"submit\">Set password</button></p></form>"
            "</body></html>\n";
    return HttpResponse{200, "text/html; charset=utf-8", std::move(html), headers()};
}

HttpResponse recoveryMessage(int status, const std::string& title, const std::string& text) {
    return HttpResponse{status, "text/html; charset=utf-8", social::renderMessagePage(title, text),
                        headers()};
}

} // namespace server::backend
