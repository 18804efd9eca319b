/*
 * Runs the login screens: it picks a way to sign in, passes the request to the backend and
 * switches canvases and dialogs when an outcome call comes back. At start-up Awake claims the
 * automatic login, Start carries it out by way of the social client, and initSession picks the
 * path from the stored login type. The success handlers store what the next start needs, and
 * LoggedIn together with GameManager's LinkFbAccount decides what a press of a social button does.
 * Without a backend the failure handlers run at once.
 */
#include "online/facebook_manager.h"

#include "core/game_manager.h"
#include "menu/prefs_keys.h"
#include "online/guest_account.h"
#include "platform/engine/app.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/text.h"
#include "platform/net/social_client.h"
#include "platform/services/credential_store.h"

namespace {

// Null is ignored, so callers can pass references whose objects went away with the login scene.
void setActive(engine::GameObject* object, bool active) {
    if (object != nullptr) {
        object->SetActive(active);
    }
}

// A missing field reads like an untouched one, as empty text.
std::string textOf(engine::InputField* field) {
    return field != nullptr ? field->text() : std::string();
}

void clear(engine::InputField* field) {
    if (field != nullptr) {
        field->setText("");
    }
}

// The label's object is activated too, because hide() switches it off and new text alone would
// stay invisible.
void showText(engine::Text* label, const std::string& text) {
    if (label != nullptr) {
        label->text = text;
        label->gameObject()->SetActive(true);
    }
}

void hide(engine::Text* label) {
    if (label != nullptr) {
        label->gameObject()->SetActive(false);
    }
}

/// A store that holds nothing, for a device without one: nothing is remembered.
class NoCredentials : public services::CredentialStore {
public:
    bool storePassword(const std::string& /*password*/) override { return false; }
    std::optional<std::string> readPassword() const override { return std::nullopt; }
    void deletePassword() override {}
};

services::CredentialStore& credentialsOf(engine::App& app) {
    if (auto* store = app.service<services::CredentialStore>()) {
        return *store;
    }
    // Being static, the object outlives the call, so the returned reference stays valid; it has no
    // state that callers could disturb.
    static NoCredentials none;
    return none;
}

} // namespace

void FacebookManager::Awake() {
    GameManager& gm = GameManager::Instance();
    gm.facebookManager = this;
    app().DontDestroyOnLoad(gameObject());
    // Once per run of the app: a second login scene (after a user switch) waits for a button.
    if (!gm.logged) {
        dispatchPending_ = true;
        // Set before any login has succeeded: it records that the automatic attempt of this run is
        // taken, not that the player is signed in.
        gm.logged = true;
    }
}

void FacebookManager::Start() {
    GameManager::Instance().facebookManager = this;
    if (dispatchPending_) {
        dispatchPending_ = false;
        startSocialSdk();
    }
}

// initSession is reached at once when there is no social client or it is already initialised, and
// otherwise from the callback. A failed initialisation skips it, so even a stored guest or e-mail
// login then waits for a button.
void FacebookManager::startSocialSdk() {
    net::SocialClient* social = app().service<net::SocialClient>();
    if (social == nullptr) {
        initSession();
        return;
    }
    if (social->isInitialized()) {
        social->activateApp();
        initSession();
        return;
    }
    // The client answers after this manager may be gone; the reference then reads empty.
    engine::Ref<FacebookManager> self = this;
    social->initialize(
        [self, social] {
            if (self == nullptr) {
                return;
            }
            // The callback reports that the attempt has ended, not that it worked, so the state is
            // asked for again.
            if (!social->isInitialized()) {
                engine::logWarning("Failed to Initialize the Facebook SDK");
                // No login runs by itself; the buttons still work.
                setActive(self->splashCanvas, false);
                setActive(self->loginCanvas, true);
                return;
            }
            social->activateApp();
            self->initSession();
        },
        [self](bool gameShown) {
            if (self != nullptr) {
                self->OnHideGame(gameShown);
            }
        });
}

void FacebookManager::OnHideGame(bool isGameShown) {
    // Coming back sets the scale to 1, whatever it was before the dialog covered the game.
    app().timeScale = isGameShown ? 1.0f : 0.0f;
}

// Runs at start-up and again from socialSignInFinished, which stores the social type first so that
// the same branch continues a fresh sign-in.
login::LoginPath FacebookManager::initSession() {
    const login::LoginPath path =
        login::loginPathFor(prefs::read(app().settings(), prefs::kLoggedType));
    switch (path) {
    case login::LoginPath::Social:
        // Set before the backend is asked, so the guest button does nothing while the login is
        // under way; loginFailed resets it through showLoginScreen.
        LoggedIn = true;
        if (backend) {
            backend->continueSocialLogin();
        } else {
            loginFailed();
        }
        break;
    case login::LoginPath::Guest:
        Login();
        break;
    case login::LoginPath::Email:
        LoginWithEmailAccount();
        break;
    case login::LoginPath::None:
        // Nothing signs in by itself, so the splash that a stored value brought up gives way.
        if (splashCanvas && splashCanvas->activeSelf()) {
            setActive(splashCanvas, false);
            setActive(loginCanvas, true);
        }
        break;
    }
    return path;
}

void FacebookManager::GuestLogin() {
    if (!LoggedIn) {
        Login();
    }
}

void FacebookManager::Login() {
    // Fetched before the backend check, so the identifier is made and saved even when no request
    // can go out.
    const std::string id = login::guestIdentifier(app().settings(), app().random());
    if (!backend) {
        loginFailed();
        return;
    }
    // Keeps a second request from starting during this one. A failure makes the buttons usable
    // again through showLoginScreen.
    setLoginButtonsUsable(false);
    backend->loginWithCustomId(id);
}

// Serves both the dialog and the start-up dispatch, so the dialog may be closed here. With a
// password typed in the open dialog, that one is sent although an account is remembered; with the
// dialog closed, the remembered account is sent.
void FacebookManager::LoginWithEmailAccount() {
    setActive(loginInvalidEmailorPassword, false);
    // What the player typed wins over the remembered account: after a password change the
    // remembered one would fail again and again.
    const bool typed =
        idLoginDialog && idLoginDialog->activeInHierarchy() && !textOf(loginPassword).empty();
    // Read either way: that moves a password an old version kept in the clear.
    std::optional<login::EmailCredentials> account =
        login::rememberedEmailLogin(app().settings(), credentialsOf(app()));
    // With nothing typed and nothing remembered, the fields are sent as they are, possibly empty.
    if (typed || !account) {
        account = login::EmailCredentials{textOf(loginEmail), textOf(loginPassword)};
    }
    if (!backend) {
        // Not loginFailed: the message belongs in the e-mail dialog, where the player can try
        // again.
        emailLoginFailed();
        return;
    }
    backend->loginWithEmail(*account);
}

// The fields are read once into input, so the values that were checked are exactly those sent.
void FacebookManager::RegisterNewAccountWithID() {
    const login::RegistrationInput input{textOf(regiterEmail), textOf(registerPassword),
                                         textOf(registerNickname)};
    hide(registerInvalidInput);
    if (!login::isValidRegistration(input)) {
        showText(registerInvalidInput, std::string(login::kInvalidInputText));
        return;
    }
    if (!backend) {
        loginFailed();
        return;
    }
    backend->registerAccount(input);
}

// The address goes out unchecked, and the answer arrives in recoveryAnswered. The earlier message
// is hidden first, so it cannot pass for the new answer.
void FacebookManager::resetPassword() {
    hide(resetPasswordInformationText);
    if (!backend) {
        loginFailed();
        return;
    }
    backend->sendRecoveryMail(textOf(resetPasswordEmail));
}

void FacebookManager::FBLoginWithoutLink() {
    // The flag lives in GameManager and may still be set from an earlier press of the link button;
    // socialSignInFinished would then leave the login canvas in place.
    GameManager::Instance().LinkFbAccount = false;
    if (LoggedIn) {
        return; // matchmaking from the menu is not this screen's
    }
    if (!backend) {
        loginFailed();
        return;
    }
    setLoginButtonsUsable(false);
    backend->startSocialSignIn();
}

void FacebookManager::FBLinkAccount() {
    GameManager::Instance().LinkFbAccount = true;
    if (LoggedIn) {
        // Calling an empty std::function throws, and this one is empty until the menu wires it.
        if (onRandomGame) {
            onRandomGame();
        }
        return;
    }
    if (!backend) {
        loginFailed();
        return;
    }
    backend->startSocialSignIn();
}

// Also called by emailLoginFailed, to bring up the dialog after a failed automatic login.
void FacebookManager::IDLoginButtonPressed() {
    setActive(loginCanvas, false);
    setActive(idLoginDialog, true);
}

void FacebookManager::showRegisterDialog() {
    setActive(idLoginDialog, false);
    setActive(idRegisterDialog, true);
}

void FacebookManager::showForgetPasswordDialog() {
    setActive(forgetPasswordDialog, true);
    setActive(idLoginDialog, false);
}

// Emptying the password matters beyond looks: LoginWithEmailAccount prefers a typed password to
// the remembered account, so a leftover would win the next time the dialog opens.
void FacebookManager::CloseLoginDialog() {
    setActive(loginInvalidEmailorPassword, false);
    clear(loginEmail);
    clear(loginPassword);
    setActive(loginCanvas, true);
    setActive(idLoginDialog, false);
}

void FacebookManager::CloseRegisterDialog() {
    clear(regiterEmail);
    clear(registerPassword);
    clear(registerNickname);
    hide(registerInvalidInput);
    setActive(loginCanvas, true);
    setActive(idRegisterDialog, false);
}

// Leads back to the login canvas, not to the e-mail dialog from which showForgetPasswordDialog
// came.
void FacebookManager::CloseForgetPasswordDialog() {
    clear(resetPasswordEmail);
    hide(resetPasswordInformationText);
    setActive(forgetPasswordDialog, false);
    setActive(loginCanvas, true);
}

void FacebookManager::showLoadingCanvas() {
    setActive(loginCanvas, false);
    setActive(splashCanvas, true);
    setSplashStatus("Loading");
}

void FacebookManager::destroy() {
    app().destroy(gameObject());
}

// The guest login is remembered only now, so a failed attempt does not change what the next start
// tries.
void FacebookManager::guestLoginSucceeded() {
    login::rememberGuestLogin(app().settings());
    showLoadingCanvas();
}

// Remembers the account handed in and does not read the fields again, so edits made while waiting
// are not stored.
void FacebookManager::emailLoginSucceeded(const login::EmailCredentials& account) {
    setActive(idLoginDialog, false);
    login::rememberEmailLogin(app().settings(), credentialsOf(app()), account);
    showLoadingCanvas();
}

void FacebookManager::emailLoginFailed() {
    // An active splash is the sign of an automatic login; a login sent from the dialog only gets
    // the message below.
    if (splashCanvas && splashCanvas->activeSelf()) {
        // The automatic login at start-up: the splash would stay forever.
        setActive(splashCanvas, false);
        IDLoginButtonPressed();
        // Only an empty field is filled, so an address the player typed is kept; with no stored
        // address it stays empty.
        if (loginEmail && loginEmail->text().empty()) {
            loginEmail->setText(prefs::read(app().settings(), prefs::kEmailAccount).value_or(""));
        }
    }
    setActive(loginInvalidEmailorPassword, true);
}

void FacebookManager::registrationSucceeded(const login::RegistrationInput& input) {
    setActive(idRegisterDialog, false);
    // A new account is remembered like an e-mail login, so the next start can sign in with it.
    login::rememberEmailLogin(app().settings(), credentialsOf(app()),
                              {input.email, input.password});
    GameManager::Instance().nameMy = input.nickname;
    showLoadingCanvas();
}

void FacebookManager::registrationFailed(const std::string& message) {
    showText(registerInvalidInput, message);
}

void FacebookManager::recoveryAnswered(bool mailSent) {
    showText(resetPasswordInformationText, mailSent ? kRecoveryMailSentText : kRecoveryUnknownText);
    // showText tolerates a missing label, but the direct access to its colour needs its own check.
    if (resetPasswordInformationText) {
        resetPasswordInformationText->color = mailSent ? sentColor : problemColor;
    }
}

void FacebookManager::socialSignInFinished(bool signedIn) {
    if (!signedIn) {
        setLoginButtonsUsable(true);
        return;
    }
    // Must come before initSession, which reads this value back: with "Guest" still stored it
    // would start a guest login instead.
    prefs::write(app().settings(), prefs::kLoggedType, login::kLoggedSocial);
    app().settings().save();
    // When linking, the canvases are left alone, because the request came from the menu and not
    // from the login screen.
    if (!GameManager::Instance().LinkFbAccount) {
        setActive(loginCanvas, false);
        setActive(splashCanvas, true);
        setSplashStatus("Signing in");
    }
    initSession();
}

// Resetting LoggedIn lets the guest and social buttons act again. When the splash is not showing,
// canvases and dialogs stay as they are, so an open dialog remains open.
void FacebookManager::showLoginScreen() {
    LoggedIn = false;
    setLoginButtonsUsable(true);
    if (splashCanvas && splashCanvas->activeSelf()) {
        // A failed automatic login goes back to a login screen that works.
        setActive(splashCanvas, false);
        setActive(loginCanvas, true);
    }
}

void FacebookManager::loginFailed() {
    // The login screen is made usable first, so it is ready beneath the connection-lost dialog.
    showLoginScreen();
    if (showConnectionLost) {
        showConnectionLost();
    }
}

void FacebookManager::setLoginButtonsUsable(bool usable) {
    for (engine::Button* button : {facebookLoginButton.get(), guestLoginButton.get()}) {
        if (button != nullptr) {
            button->interactable = usable;
        }
    }
}

void FacebookManager::setSplashStatus(const char* status) {
    if (splashStatus) {
        splashStatus->text = status;
    }
}
