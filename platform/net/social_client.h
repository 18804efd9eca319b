#pragma once
// The social network's client as the game uses it: initialise, report app activation, log in with
// read permissions, the current access token, Graph reads, app requests (invitations) and link
// shares. A binding registers itself as the App's service (App::setService<net::SocialClient>);
// every callback runs on the main thread inside the device's frame (service()).
//
// The login shows the sign-in choices to the person through a SignInPresenter: in the desktop
// client a dialog inside the game window, in tests a script.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace net {

/// The token of a finished login.
struct SocialAccessToken {
    std::string userId;
    std::string tokenString; ///< a bearer secret: never logged
    int64_t expiresUnix = 0; ///< on the client's clock
    std::vector<std::string> permissions;
};

/// A login's end: a token, or cancelled by the person, or an error.
struct SocialLoginResult {
    bool cancelled = false;
    std::string error; ///< empty unless it failed
    std::optional<SocialAccessToken> token{};
    std::string name; ///< the identity's name, when a token came
};

/// A Graph read: the answer's raw JSON text (the game parses it) or an error.
struct SocialGraphResult {
    std::string error;
    std::string rawResult;
};

/// An app request (invitation) sent or cancelled.
struct SocialAppRequestResult {
    bool cancelled = false;
    std::string error;
    std::string requestId;
    std::vector<std::string> to;
};

/// A shared link posted or cancelled.
struct SocialShareResult {
    bool cancelled = false;
    std::string error;
    std::string postId;
};

/// One identity the person may pick on the sign-in page.
struct SignInIdentity {
    std::string id;
    std::string name;
    std::string picture; ///< picture address
};

/// What the sign-in page offers.
struct SignInChoices {
    std::string app;
    std::vector<std::string> requested; ///< permissions asked for ("public_profile" always)
    std::vector<SignInIdentity> identities;
};

/// The person's answer to the sign-in page.
struct SignInAnswer {
    bool grant = false;
    std::string identityId; ///< an existing identity, or empty with newName set
    std::string newName;
    std::vector<std::string> permissions; ///< granted, a subset of the requested
};

/// Shows the social network's own dialogs to the person.
class SignInPresenter {
public:
    virtual ~SignInPresenter() = default;
    /// Shows the sign-in choices; `answer` runs once, on the main thread.
    virtual void showSignIn(const SignInChoices& choices,
                            std::function<void(SignInAnswer)> answer) = 0;
    /// Asks the person to confirm an invitation or a share; `answer(true)` sends it.
    virtual void confirm(const std::string& title, const std::string& detail,
                         std::function<void(bool send)> answer) {
        (void)title;
        (void)detail;
        const auto send = std::move(answer);
        send(true);
    }
};

/// The social SDK's operations.
class SocialClient {
public:
    using InitCallback = std::function<void()>;
    /// false while the social network's dialog covers the game, true when it is gone.
    using HideGameCallback = std::function<void(bool gameShown)>;

    virtual ~SocialClient() = default;

    /// Initialises; onInitialized runs in a later frame, after which isInitialized() is true.
    virtual void initialize(InitCallback onInitialized, HideGameCallback onHideGame) = 0;
    virtual bool isInitialized() const = 0;
    /// Reports that the app came to the front.
    virtual void activateApp() = 0;
    /// Asks the person to sign in and grant the permissions.
    virtual void logInWithReadPermissions(const std::vector<std::string>& permissions,
                                          std::function<void(SocialLoginResult)> onResult) = 0;
    /// The token of the last login while it has not expired.
    virtual std::optional<SocialAccessToken> currentAccessToken() const = 0;
    /// A Graph read ("me?fields=name", "/me/invitable_friends?...") with the current token.
    virtual void graphGet(const std::string& query,
                          std::function<void(SocialGraphResult)> onResult) = 0;
    /// Invites friends by id; the person confirms or cancels first.
    virtual void appRequest(const std::string& message, const std::vector<std::string>& to,
                            std::function<void(SocialAppRequestResult)> onResult) = 0;
    /// Shares a link; the person confirms or cancels first.
    virtual void shareLink(const std::string& link,
                           std::function<void(SocialShareResult)> onResult) = 0;
    /// The same, with a title shown with the link (a binding without titles drops it).
    virtual void shareLinkWithTitle(const std::string& link, const std::string& title,
                                    std::function<void(SocialShareResult)> onResult) {
        (void)title;
        shareLink(link, std::move(onResult));
    }
    /// The dialog that shows the sign-in page; not owned. Without one a login fails.
    virtual void setPresenter(SignInPresenter* presenter) = 0;
    /// Delivers what arrived; the device calls it once per frame.
    virtual void service() = 0;
};

} // namespace net
