#pragma once
// The login side of the social manager: the start-up dispatch, the guest button, the e-mail,
// registration and recovery dialogs, and what the screens show when a login ends.

#include "online/logged_type.h"
#include "online/login_backend.h"
#include "online/registration_input.h"
#include "online/remembered_login.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

#include <functional>
#include <string>

namespace engine {
class Button;
class InputField;
class Text;
} // namespace engine

/// Persistent manager of the login screens; reached as GameManager::facebookManager. Its scene
/// references read empty once the login scene is gone.
class FacebookManager : public engine::Component {
public:
    // The screens and dialogs.
    engine::Ref<engine::GameObject> loginCanvas;
    engine::Ref<engine::GameObject> splashCanvas;
    engine::Ref<engine::GameObject> idLoginDialog;
    engine::Ref<engine::GameObject> idRegisterDialog;
    engine::Ref<engine::GameObject> forgetPasswordDialog;
    /// The splash's status line ("Signing in", "Loading").
    engine::Ref<engine::Text> splashStatus;
    // The dialogs' fields and messages.
    engine::Ref<engine::InputField> loginEmail;
    engine::Ref<engine::InputField> loginPassword;
    engine::Ref<engine::GameObject> loginInvalidEmailorPassword;
    engine::Ref<engine::InputField> regiterEmail;
    engine::Ref<engine::InputField> registerPassword;
    engine::Ref<engine::InputField> registerNickname;
    engine::Ref<engine::Text> registerInvalidInput;
    engine::Ref<engine::InputField> resetPasswordEmail;
    engine::Ref<engine::Text> resetPasswordInformationText;
    /// Made unusable while the social sign-in is open.
    engine::Ref<engine::Button> facebookLoginButton;
    engine::Ref<engine::Button> guestLoginButton;
    /// Where the backend requests go; nothing is sent while it is empty.
    engine::Ref<login::LoginBackend> backend;
    /// Opens the persistent connection-lost dialog (wired by the scene).
    std::function<void()> showConnectionLost;
    /// Random matchmaking, asked for by the link button once signed in socially (wired by the
    /// menu).
    std::function<void()> onRandomGame;

    /// Colours of the recovery message: the mail went out, or the address is unknown.
    engine::Color sentColor{0.1f, 0.5f, 0.2f, 1};
    engine::Color problemColor{0.78f, 0.16f, 0.16f, 1};

    /// True once a social login has been started in this run; the guest button then does nothing.
    bool LoggedIn = false;

    void Awake() override;
    void Start() override;

    /// The start-up dispatch by the stored "LoggedType"; returns the path it took.
    login::LoginPath initSession();

    // Buttons.
    /// The guest button: signs in as a guest unless a social login is under way.
    void GuestLogin();
    /// Guest login with the device's identifier (made and stored on first use).
    void Login();
    /// E-mail login with what the dialog holds when a password was typed there, else with the
    /// remembered account, else with the dialog's fields as they are.
    void LoginWithEmailAccount();
    /// Checks the registration form; sends it only when the checks pass.
    void RegisterNewAccountWithID();
    void resetPassword();
    /// The social button of the login screen.
    void FBLoginWithoutLink();
    /// The menu's link button: moves the social identity onto this account; while a social
    /// login is active it starts random matchmaking instead.
    void FBLinkAccount();
    /// The social client's notice that its dialog covers the game (false) or is gone (true):
    /// the game's time stands still meanwhile.
    void OnHideGame(bool isGameShown);

    // Dialogs.
    void IDLoginButtonPressed();
    void showRegisterDialog();
    void showForgetPasswordDialog();
    void CloseLoginDialog();
    void CloseRegisterDialog();
    void CloseForgetPasswordDialog();
    void showLoadingCanvas();
    /// Destroys this manager's object at once (user switch).
    void destroy();

    // Outcomes, reported by the backend.
    void guestLoginSucceeded();
    void emailLoginSucceeded(const login::EmailCredentials& account);
    /// Shows the dialog's message; after an automatic login the e-mail dialog opens with it, so
    /// the player can type the password again instead of waiting on the splash.
    void emailLoginFailed();
    void registrationSucceeded(const login::RegistrationInput& input);
    void registrationFailed(const std::string& message);
    void recoveryAnswered(bool mailSent);
    /// The social sign-in ended; a cancelled one leaves the buttons usable and stores nothing.
    void socialSignInFinished(bool signedIn);
    /// A guest, social or link login failed: the login screen under the connection-lost dialog.
    void loginFailed();
    /// Back to a usable login screen without a word: nothing failed, the player signs in again
    /// (a remembered social login whose token is gone).
    void showLoginScreen();

    static constexpr const char* kWrongEmailOrPasswordText = "Wrong e-mail or password";
    static constexpr const char* kRecoveryMailSentText =
        "Email sent to your address. Check your inbox";
    static constexpr const char* kRecoveryUnknownText =
        "Account with specified email doesn't exist";

private:
    /// Initialises the social client when there is one, then runs the start-up dispatch.
    void startSocialSdk();
    void setLoginButtonsUsable(bool usable);
    void setSplashStatus(const char* status);
    bool dispatchPending_ = false;
};
