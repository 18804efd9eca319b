#pragma once
// The social sandbox: the social network's part for the game, served on the game's port.
// Identities are made on its sign-in page (no passwords: anyone may pick any identity, which is
// what a sandbox is for); access tokens are 256 random bits, kept only as hashes, and expire.
//
// Routes. Every JSON error of the reads, requests and shares is
//   {"error":{"message":TEXT,"type":"OAuthException"|"GraphMethodException","code":N}}
// An access token comes as "Authorization: Bearer TOKEN" or as the query's access_token.
//
// Sign-in, in a browser:
//   GET  /social/dialog/oauth?client_id=APP&redirect_uri=URI&scope=public_profile,email,
//        user_friends&state=S
//        The page: existing identities, a field to make one, the requested permissions to grant
//        ("public_profile" always comes along), Continue and Cancel. URI must pass
//        isAllowedRedirect (redirect_rule.h); a bad one is a 400 page and never a redirect.
//   POST /social/dialog/oauth  (form: nonce, choice=grant|cancel, identity=ID|new, name, perm...)
//        The nonce is the page's, single use, valid 10 minutes. Answers 303 to
//        URI#access_token=T&token_type=bearer&expires_in=SECONDS&user_id=ID
//            &granted_scopes=P1,P2&state=S
//        or, on Cancel, URI?error=access_denied&error_reason=user_denied&state=S.
// Sign-in, in the game's own dialog (same choices, JSON):
//   GET  /social/dialog/choices?client_id=APP&scope=...&state=S[&redirect_uri=URI]
//        {"nonce","app","requested":[P...],"identities":[{"id","name","picture"}...]}
//   POST /social/dialog/grant  {"nonce","choice":"grant"|"cancel","user_id"|"name",
//                               "permissions":[P...]}
//        {"access_token","token_type":"bearer","expires_in","user_id","name","granted":[P...],
//         "state"}, or {"error":"access_denied","state"} on cancel (both 200);
//        400 {"error":"invalid_request","error_description"} for a bad nonce or choice.
// Reads (GET; fields as the game writes them, "picture.width(W).height(H)" included):
//   /social/graph/me?fields=name                         {"id","name"}
//   /social/graph/me?fields=picture.width(200).height(200)
//        {"id","picture":{"data":{"url","width","height","is_silhouette":false}}}
//   /social/graph/me/invitable_friends?limit=5000&fields=id,name,picture.width(100).height(100)
//        {"data":[{"id","name","picture":{"data":{...}}}...]}; needs user_friends
//   Missing token 400 (code 2500); forged, expired or unknown 401 (code 190); a permission not
//   granted 403 (code 200); an unknown field or path 400 (code 100).
// Pictures (no token; PNG drawn from the id):
//   GET  /social/picture/ID?width=W&height=H             image/png, 16 to 512 per side
// App requests and shares (token; JSON body; "choice":"cancel" is the person closing the dialog):
//   POST /social/apprequests {"message","to":[ID...] or "ID,ID","choice"?}
//        {"request":RID,"to":[ID...]}, or {"cancelled":true}; every recipient must be a friend
//   POST /social/share       {"link":"http(s)://...","choice"?}
//        {"post_id":"ID_N"}, or {"cancelled":true}
// Operator (Authorization: Bearer KEY, KEY the text of DATA/social-admin.key):
//   POST /social/admin/befriend   {"a":ID,"b":ID}   {"a","b","made":true|false}
//   POST /social/admin/identities {"name"}          {"id","name"}
// A key and not "loopback only": a reverse proxy or another local program would make every
// request loopback, and the HTTP layer does not see the peer.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/core/clock.h"
#include "server/core/service.h"
#include "server/social/social_directory.h"

namespace server::social {

/// How the sandbox runs.
struct SocialOptions {
    std::filesystem::path dataDir{}; ///< empty: nothing survives the process
    /// Redirect addresses allowed besides loopback and app schemes; also read from
    /// DATA/social-redirects.txt (one per line, # starts a comment).
    std::vector<std::string> allowedRedirects{};
    /// Start of picture addresses ("https://play.example"); empty: http:// and the Host header.
    std::string publicUrl{};
    int64_t tokenSeconds = 2 * 3600;
    int64_t dialogSeconds = 600;
};

/// The sandbox as a service: HTTP only, no connections.
class SocialService final : public Service {
public:
    /// Throws std::runtime_error when the data folder's sandbox or operator key cannot be used.
    SocialService(SocialOptions options, const Clock& clock);
    ~SocialService() override;

    void addRoutes(HttpRoutes& routes) override;
    void tick(Time now) override;

    /// The identity an access token stands for, when this service issued it and it has not
    /// expired; what the backend's social login checks.
    std::optional<Identity> verifyAccessToken(std::string_view token) const;
    /// The identity's friends, for the backend's friend list.
    std::vector<Identity> friendsOf(std::string_view id) const;
    SocialDirectory& directory() { return *directory_; }
    /// The operator's key of the admin routes.
    const std::string& operatorKey() const { return operatorKey_; }

private:
    /// A sign-in page (or the game's dialog) waiting for its answer.
    struct Dialog {
        bool html = true;
        std::string app;
        std::string redirect; ///< empty for the game's dialog
        std::string state;
        std::vector<std::string> requested;
        int64_t expiresUnix = 0;
    };

    void oauthPage(const HttpRequest& request, const HttpResponder& respond);
    void oauthAnswer(const HttpRequest& request, const HttpResponder& respond);
    void choices(const HttpRequest& request, const HttpResponder& respond);
    void grant(const HttpRequest& request, const HttpResponder& respond);
    void graph(const HttpRequest& request, const HttpResponder& respond);
    void picture(const HttpRequest& request, const HttpResponder& respond);
    void appRequest(const HttpRequest& request, const HttpResponder& respond);
    void share(const HttpRequest& request, const HttpResponder& respond);
    void admin(const HttpRequest& request, const HttpResponder& respond);

    /// A new dialog's nonce for the query; empty, with the reason in error, when refused.
    std::string openDialog(const HttpRequest& request, bool html, std::string& error);
    /// The grant and body of a POST that a dialog sent; empty when it was answered already
    /// (wrong method, no valid token, no JSON body, or the person cancelled).
    std::optional<std::pair<Grant, nlohmann::json>> dialogPost(const HttpRequest& request,
                                                               const HttpResponder& respond);
    /// The grant of the request's access token, or the error answer to send.
    std::variant<Grant, HttpResponse> authorise(const HttpRequest& request) const;
    std::string pictureUrl(const HttpRequest& request, std::string_view id, int width,
                           int height) const;
    std::string issue(const Dialog& dialog, const Identity& identity,
                      const std::vector<std::string>& chosen, std::vector<std::string>& granted);

    SocialOptions options_;
    const Clock& clock_;
    std::unique_ptr<SocialDirectory> directory_;
    std::string operatorKey_;
    std::map<std::string, Dialog, std::less<>> dialogs_;       ///< open sign-ins by nonce
    std::map<std::string, std::string, std::less<>> pictures_; ///< PNGs drawn lately
    Time lastSweep_{0};
};

/// Reads DIR/social-admin.key, or writes a new random one (mode 0600). A key that others may
/// read is refused.
std::string loadOrCreateOperatorKey(const std::filesystem::path& dataDir);

} // namespace server::social
