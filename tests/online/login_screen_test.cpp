// The real login scene on a headless device: which screen shows, what the buttons and dialogs do,
// and what reaches the backend seam. A recorder stands in for the backend, which answers
// through the same outcome calls.

#include "core/game_manager.h"
#include "menu/prefs_keys.h"
#include "online/facebook_manager.h"
#include "online/login_backend.h"
#include "platform/engine/app.h"
#include "platform/engine/headless/headless_device.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/text.h"
#include "platform/services/sealed_file_credentials.h"
#include "scenes/login_scene.h"
#include "scenes/scenes.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// Records what the login screen asks of the backend.
class RecordingBackend : public engine::Component, public login::LoginBackend {
public:
    std::vector<std::string> calls;
    // Kept whole because the text line holds only the address, while tests also look at the
    // nickname and hand the input back as the registered account.
    login::RegistrationInput registration;

    void loginWithCustomId(const std::string& id) override { calls.push_back("guest " + id); }
    void loginWithEmail(const login::EmailCredentials& a) override {
        calls.push_back("email " + a.email + " " + a.password);
    }
    void registerAccount(const login::RegistrationInput& input) override {
        registration = input;
        calls.push_back("register " + input.email);
    }
    void sendRecoveryMail(const std::string& email) override {
        calls.push_back("recover " + email);
    }
    void startSocialSignIn() override { calls.push_back("social sign-in"); }
    void continueSocialLogin() override { calls.push_back("social login"); }
};

/// One device with its settings and sealed password in `folder`, started on the login scene.
class LoginDevice {
public:
    // The folder may already hold settings that the test wrote or that an earlier device left, and
    // this device starts from them. With recordBackend false the login scene keeps the backend it
    // is built with.
    explicit LoginDevice(const std::filesystem::path& folder, bool recordBackend = true)
        : app(configIn(folder)) {
        engine::App::Scope scope(app);
        app.setService<services::CredentialStore>(std::make_shared<services::SealedFileCredentials>(
            folder / "password.sealed", folder / "key" / "password.key"));
        // Must come before the registration below, which uses the same name and index to put its
        // own builder in place of the usual one for the login scene.
        scenes::registerAll(app);
        if (recordBackend) {
            app.scenes().registerScene(
                scenes::kLoginScene, scenes::kLoginSceneIndex, [this](engine::App& a) {
                    // The real scene is built first, because the FacebookManager whose backend is
                    // swapped below comes with it.
                    scenes::buildLoginScene(a);
                    // The component belongs to its object in the scene. The pointer is null until
                    // start() has loaded the scene and is set anew whenever the scene is built.
                    backend = a.createObject("Recorder")->addComponent<RecordingBackend>();
                    a.findIncludingInactive("FacebookManager")
                        ->getComponent<FacebookManager>()
                        ->backend = backend;
                });
        }
    }

    /// Loads the login scene as the splash would and runs its first frames.
    void start() {
        app.scenes().LoadScene(scenes::kLoginScene);
        run(0.05f);
    }
    void run(float seconds) {
        engine::App::Scope scope(app);
        // Steps in frames of 1/60 second, so 0.05 comes to about three frames. Any time above zero
        // runs at least one frame, and zero runs none.
        for (float t = 0; t < seconds; t += 1.0f / 60) {
            app.step(1.0f / 60);
        }
    }
    // For use after start(), as the manager is dereferenced without a check.
    FacebookManager& fb() {
        engine::App::Scope scope(app);
        return *GameManager::Instance().facebookManager;
    }
    // Paths begin below the Canvas, as in "LoginCanvas/GuestButton". An unknown path gives null,
    // which tap and shown handle but type and field do not.
    engine::GameObject* object(const std::string& path) {
        return app.sceneRoot().findChild("Canvas/" + path);
    }
    /// Taps a button as a finger would; false when it could not be tapped.
    bool tap(const std::string& path) {
        engine::GameObject* o = object(path);
        engine::App::Scope scope(app);
        const bool tapped = o != nullptr && o->getComponent<engine::Button>()->click();
        // Frames run after the click, whether it was taken or not, so what it set going can be
        // checked as soon as tap returns.
        run(0.05f);
        return tapped;
    }
    void type(const std::string& path, const std::string& text) {
        engine::App::Scope scope(app);
        object(path)->getComponent<engine::InputField>()->setText(text);
    }
    std::string field(const std::string& path) {
        return object(path)->getComponent<engine::InputField>()->text();
    }
    bool shown(const std::string& path) {
        engine::GameObject* o = object(path);
        // A dialog that is active itself but sits below a hidden parent counts as not shown, and
        // so does one that does not exist.
        return o != nullptr && o->activeInHierarchy();
    }
    /// The one screen or dialog on top.
    std::string screen() {
        // Names of all open screens are joined, so comparing with a single name also proves that
        // the others are closed. Two open at once give "LoginCanvas + IdLoginDialog", none gives
        // an empty text.
        std::string open;
        for (const char* name : {"SplashCanvas", "LoginCanvas", "IdLoginDialog", "IdRegisterDialog",
                                 "ForgetPasswordDialog"}) {
            if (shown(name)) {
                open += open.empty() ? name : std::string(" + ") + name;
            }
        }
        return open;
    }
    bool connectionLostShown() {
        const engine::GameObject* dialog = app.findIncludingInactive("ConnectionLost");
        // The object may be present while its dialog is closed, so the inner "Dialog" decides.
        return dialog != nullptr && dialog->findChild("Dialog")->activeInHierarchy();
    }
    // Reads the app's settings in memory, not the file. A key that was never written gives no
    // value, which differs from an empty text.
    std::optional<std::string> stored(const prefs::TextKey& key) {
        return prefs::read(app.settings(), key);
    }

    engine::App app;
    RecordingBackend* backend = nullptr;

private:
    // The test talks to this device between frames, as its own frame would.
    engine::App::Scope current_{app};

    // Static, since it runs in the initializer list before any member exists.
    static engine::AppConfig configIn(const std::filesystem::path& folder) {
        engine::AppConfig config;
        config.settingsFile = folder / "settings.json";
        return config;
    }
};

class LoginScreen : public ::testing::Test {
protected:
    // New for each test. Devices made within one test on this folder share their settings and
    // password, which is how a restart is played.
    TempFolder folder;
};

TEST_F(LoginScreen, FreshInstallShowsTheButtonsWithTheStartingCoins) {
    LoginDevice device(folder.path());
    device.start();
    EXPECT_EQ(device.screen(), "LoginCanvas");
    auto coins = [&](const std::string& button) {
        return device.object("LoginCanvas/" + button + "/Coins")
            ->getComponent<engine::Text>()
            ->text;
    };
    EXPECT_EQ(coins("GuestButton"), "5000");
    EXPECT_EQ(coins("FbLoginButton"), "20000");
    EXPECT_TRUE(device.backend->calls.empty()) << "nothing signs in by itself";
}

TEST_F(LoginScreen, DialogButtonsShowAndHideTheRightScreens) {
    struct Case {
        std::vector<std::string> taps;
        const char* screen;
    };
    // Each row lists the taps from a newly started login scene and the one screen that must be
    // left at the end.
    const Case cases[] = {
        {{"LoginCanvas/EmailButton"}, "IdLoginDialog"},
        {{"LoginCanvas/EmailButton", "IdLoginDialog/Close"}, "LoginCanvas"},
        {{"LoginCanvas/EmailButton", "IdLoginDialog/Register"}, "IdRegisterDialog"},
        {{"LoginCanvas/EmailButton", "IdLoginDialog/Register", "IdRegisterDialog/Close"},
         "LoginCanvas"},
        {{"LoginCanvas/EmailButton", "IdLoginDialog/Forgot"}, "ForgetPasswordDialog"},
        {{"LoginCanvas/EmailButton", "IdLoginDialog/Forgot", "ForgetPasswordDialog/Close"},
         "LoginCanvas"},
    };
    for (const Case& c : cases) {
        // A new device for each row, but on the same folder. That works because these taps store
        // no login; a stored one would start the next row behind the splash.
        LoginDevice device(folder.path());
        device.start();
        std::string trail;
        for (const std::string& tap : c.taps) {
            trail += " > " + tap;
            // Later taps need the screen that this one opens, so the row cannot go on after a
            // miss. The trail tells how far it came.
            ASSERT_TRUE(device.tap(tap)) << trail;
        }
        EXPECT_EQ(device.screen(), c.screen) << trail;
        EXPECT_TRUE(device.backend->calls.empty()) << trail;
    }
}

TEST_F(LoginScreen, ClosingADialogClearsItsFieldsAndMessages) {
    LoginDevice device(folder.path());
    device.start();
    device.tap("LoginCanvas/EmailButton");
    device.type("IdLoginDialog/Email", "pat@example.com");
    device.type("IdLoginDialog/Password", "wrong1");
    // Plays the backend's refusal directly; no login has to be sent for the message to appear.
    device.fb().emailLoginFailed();
    EXPECT_TRUE(device.shown("IdLoginDialog/InvalidEmailOrPassword"));
    device.tap("IdLoginDialog/Close");
    // The dialog is opened again before the checks, so they see what the player would find there.
    device.tap("LoginCanvas/EmailButton");
    EXPECT_EQ(device.field("IdLoginDialog/Email"), "");
    EXPECT_EQ(device.field("IdLoginDialog/Password"), "");
    EXPECT_FALSE(device.shown("IdLoginDialog/InvalidEmailOrPassword"));

    device.tap("IdLoginDialog/Register");
    for (const char* f : {"Email", "Password", "Nickname"}) {
        // A single "x" is no valid address and too short a password, so the tap on Register brings
        // up the message.
        device.type(std::string("IdRegisterDialog/") + f, "x");
    }
    device.tap("IdRegisterDialog/Register");
    EXPECT_TRUE(device.shown("IdRegisterDialog/InvalidInput"));
    device.tap("IdRegisterDialog/Close");
    device.tap("LoginCanvas/EmailButton");
    device.tap("IdLoginDialog/Register");
    for (const char* f : {"Email", "Password", "Nickname"}) {
        EXPECT_EQ(device.field(std::string("IdRegisterDialog/") + f), "") << f;
    }
    EXPECT_FALSE(device.shown("IdRegisterDialog/InvalidInput"));
    // Back to the first screen, from which the third dialog is reached.
    device.tap("IdRegisterDialog/Close");

    device.tap("LoginCanvas/EmailButton");
    device.tap("IdLoginDialog/Forgot");
    device.type("ForgetPasswordDialog/Email", "pat@example.com");
    device.tap("ForgetPasswordDialog/Send");
    device.fb().recoveryAnswered(false);
    EXPECT_TRUE(device.shown("ForgetPasswordDialog/Information"));
    device.tap("ForgetPasswordDialog/Close");
    device.tap("LoginCanvas/EmailButton");
    device.tap("IdLoginDialog/Forgot");
    EXPECT_EQ(device.field("ForgetPasswordDialog/Email"), "");
    EXPECT_FALSE(device.shown("ForgetPasswordDialog/Information"));
}

TEST_F(LoginScreen, RegistrationSendsOnlyInputThatPassesTheChecks) {
    struct Case {
        const char* email;
        const char* password;
        const char* nickname;
        bool sent;
    };
    // The accepted row comes last on purpose: it has to hide the message the refused rows left,
    // and its input is the one the checks after the loop use.
    const Case cases[] = {
        {"pat@example.com", "12345", "Pat", false},  {"pat@example.com", "secret", "", false},
        {"Pat@example.com", "secret", "Pat", false}, {"pat@example..com", "secret", "Pat", false},
        {"pat@example.com", "secret", "Pat", true},
    };
    LoginDevice device(folder.path());
    device.start();
    device.tap("LoginCanvas/EmailButton");
    device.tap("IdLoginDialog/Register");
    for (const Case& c : cases) {
        // One device serves all rows, so the list is emptied to count the calls of this row alone.
        device.backend->calls.clear();
        device.type("IdRegisterDialog/Email", c.email);
        device.type("IdRegisterDialog/Password", c.password);
        device.type("IdRegisterDialog/Nickname", c.nickname);
        device.tap("IdRegisterDialog/Register");
        const auto* message =
            device.object("IdRegisterDialog/InvalidInput")->getComponent<engine::Text>();
        EXPECT_EQ(device.backend->calls.size(), c.sent ? 1u : 0u) << c.email << " " << c.password;
        EXPECT_EQ(message->gameObject()->activeSelf(), !c.sent);
        if (!c.sent) {
            EXPECT_EQ(message->text, "Invalid input specified");
        }
    }
    EXPECT_EQ(device.backend->registration.nickname, "Pat");

    // The backend's own refusal shows its message; a success remembers the account.
    device.fb().registrationFailed("Email address already exists");
    EXPECT_EQ(device.object("IdRegisterDialog/InvalidInput")->getComponent<engine::Text>()->text,
              "Email address already exists");
    // Hands back the recorded input, as the backend would name the account it made. The password
    // in it, "secret", must then be found in the sealed store, and the settings must hold none.
    device.fb().registrationSucceeded(device.backend->registration);
    EXPECT_EQ(device.screen(), "SplashCanvas");
    EXPECT_EQ(device.stored(prefs::kLoggedType), "EmailAccount");
    EXPECT_EQ(device.stored(prefs::kEmailAccount), "pat@example.com");
    EXPECT_EQ(device.stored(prefs::kLegacyPassword), std::nullopt);
    EXPECT_EQ(device.app.service<services::CredentialStore>()->readPassword(), "secret");
}

TEST_F(LoginScreen, EmailLoginPrefersTheRememberedAccountOverTheFields) {
    LoginDevice device(folder.path());
    device.start();
    device.tap("LoginCanvas/EmailButton");
    device.type("IdLoginDialog/Email", "typed@example.com");
    device.type("IdLoginDialog/Password", "typed1");
    device.tap("IdLoginDialog/Login");
    // Nothing is remembered yet, so the typed values are the ones sent.
    ASSERT_EQ(device.backend->calls, std::vector<std::string>{"email typed@example.com typed1"});

    device.fb().emailLoginSucceeded({"typed@example.com", "typed1"});
    EXPECT_EQ(device.screen(), "SplashCanvas");
    device.backend->calls.clear();
    // Called on the manager itself, as the splash now covers the dialog. The same account must go
    // out without anything being typed again.
    device.fb().LoginWithEmailAccount();
    EXPECT_EQ(device.backend->calls, std::vector<std::string>{"email typed@example.com typed1"});
}

TEST_F(LoginScreen, TypedLoginStillMovesAPlainPasswordOutOfTheSettings) {
    {
        // Written and saved in a block of its own, so the file is complete and this object is gone
        // before the device opens it. No login type is stored, which is why the device starts on
        // the buttons and not behind the splash.
        engine::Settings settings(folder.path() / "settings.json");
        prefs::write(settings, prefs::kEmailAccount, "pat@example.com");
        prefs::write(settings, prefs::kLegacyPassword, "old-secret");
        settings.save();
    }
    LoginDevice device(folder.path());
    device.start();
    device.tap("LoginCanvas/EmailButton");
    device.type("IdLoginDialog/Email", "pat@example.com");
    device.type("IdLoginDialog/Password", "typed-secret");
    device.tap("IdLoginDialog/Login");
    EXPECT_EQ(device.backend->calls.back(), "email pat@example.com typed-secret");
    EXPECT_EQ(device.stored(prefs::kLegacyPassword), std::nullopt);
    // The old password is the one moved, although another was typed and sent. Only a login that
    // succeeds replaces the stored password, and here no answer has come.
    EXPECT_EQ(device.app.service<services::CredentialStore>()->readPassword(), "old-secret");
}

TEST_F(LoginScreen, FailedAutomaticEmailLoginOpensTheDialogWithItsMessage) {
    {
        engine::Settings settings(folder.path() / "settings.json");
        // The stored type makes the login start by itself. Its password still lies in the plain
        // setting, so the one recorded call also shows that it is read from there and moved.
        prefs::write(settings, prefs::kLoggedType, "EmailAccount");
        prefs::write(settings, prefs::kEmailAccount, "pat@example.com");
        prefs::write(settings, prefs::kLegacyPassword, "changed-elsewhere");
        settings.save();
    }
    LoginDevice device(folder.path());
    device.start();
    EXPECT_EQ(device.screen(), "SplashCanvas");
    ASSERT_EQ(device.backend->calls,
              std::vector<std::string>{"email pat@example.com changed-elsewhere"});
    EXPECT_EQ(device.stored(prefs::kLegacyPassword), std::nullopt) << "moved to the sealed store";

    device.fb().emailLoginFailed();
    EXPECT_EQ(device.screen(), "IdLoginDialog");
    EXPECT_TRUE(device.shown("IdLoginDialog/InvalidEmailOrPassword"));
    EXPECT_EQ(device.field("IdLoginDialog/Email"), "pat@example.com");
    EXPECT_EQ(device.stored(prefs::kEmailAccount), "pat@example.com") << "markers stay";

    // The password typed now is the one sent, not the remembered one that just failed.
    device.type("IdLoginDialog/Password", "new-password");
    device.tap("IdLoginDialog/Login");
    EXPECT_EQ(device.backend->calls.back(), "email pat@example.com new-password");
    device.fb().emailLoginSucceeded({"pat@example.com", "new-password"});
    // Success puts the new password in place of the one that failed, so the next automatic login
    // can use it.
    EXPECT_EQ(device.app.service<services::CredentialStore>()->readPassword(), "new-password");
}

TEST_F(LoginScreen, GuestButtonSendsTheStoredIdentifierOncePerTry) {
    LoginDevice device(folder.path());
    device.start();
    ASSERT_TRUE(device.tap("LoginCanvas/GuestButton"));
    ASSERT_EQ(device.backend->calls.size(), 1u);
    const std::string id = device.stored(prefs::kUniqueIdentifier).value_or("");
    EXPECT_EQ(device.backend->calls[0], "guest " + id);
    // The recorder has not answered the first tap, so that login is still running and the button
    // refuses.
    EXPECT_FALSE(device.tap("LoginCanvas/GuestButton")) << "no second login while one runs";

    device.fb().loginFailed();
    EXPECT_TRUE(device.connectionLostShown());
    EXPECT_EQ(device.screen(), "LoginCanvas");
    // Clicked directly and not through tap, so no frame runs before the next check: the dialog has
    // to close within the click.
    device.app.findIncludingInactive("ConnectionLost")
        ->findChild("Dialog/TryAgain")
        ->getComponent<engine::Button>()
        ->click();
    EXPECT_FALSE(device.connectionLostShown());
    ASSERT_TRUE(device.tap("LoginCanvas/GuestButton"));
    EXPECT_EQ(device.backend->calls.back(), "guest " + id) << "the same account again";

    // The login type is written on success only, so a guest login that fails does not start by
    // itself next time.
    device.fb().guestLoginSucceeded();
    EXPECT_EQ(device.stored(prefs::kLoggedType), "Guest");
    EXPECT_EQ(device.screen(), "SplashCanvas");
}

TEST_F(LoginScreen, SocialSignInCancelledLeavesButtonsUsableAndStoresNothing) {
    LoginDevice device(folder.path());
    device.start();
    ASSERT_TRUE(device.tap("LoginCanvas/FbLoginButton"));
    EXPECT_EQ(device.backend->calls, std::vector<std::string>{"social sign-in"});
    EXPECT_FALSE(device.tap("LoginCanvas/GuestButton")) << "unusable while the sign-in is open";

    // False stands for a sign-in that was given up. It has to free the buttons again, which the
    // last tap of this test proves.
    device.fb().socialSignInFinished(false);
    EXPECT_EQ(device.stored(prefs::kLoggedType), std::nullopt);
    EXPECT_EQ(device.screen(), "LoginCanvas");
    EXPECT_TRUE(device.tap("LoginCanvas/GuestButton"));
}

TEST_F(LoginScreen, SocialSignInDoneStartsTheSocialLogin) {
    LoginDevice device(folder.path());
    device.start();
    device.tap("LoginCanvas/FbLoginButton");
    device.fb().socialSignInFinished(true);
    EXPECT_EQ(device.stored(prefs::kLoggedType), "Facebook");
    EXPECT_EQ(device.screen(), "SplashCanvas");
    EXPECT_EQ(device.backend->calls.back(), "social login");
    EXPECT_TRUE(device.fb().LoggedIn);
    // Emptied so that any call made from here on stands out.
    device.backend->calls.clear();
    // The splash hides the button, so the method is called directly; it is the manager itself that
    // must do nothing once LoggedIn is set.
    device.fb().GuestLogin();
    EXPECT_TRUE(device.backend->calls.empty()) << "the guest button does nothing now";
}

TEST_F(LoginScreen, StoredLoginTypeStartsItsLoginBehindTheSplash) {
    struct Case {
        const char* loggedType;
        // Only the beginning can be compared, because the identifier behind "guest " is made
        // during the run.
        const char* call; // prefix of the one backend call
    };
    const Case cases[] = {
        {"Guest", "guest "},
        {"EmailAccount", "email "},
        {"Facebook", "social login"},
    };
    for (const Case& c : cases) {
        // A folder for each row, so that what one login stores cannot reach the next.
        TempFolder own;
        {
            engine::Settings settings(own.path() / "settings.json");
            prefs::write(settings, prefs::kLoggedType, c.loggedType);
            settings.save();
        }
        LoginDevice device(own.path());
        device.start();
        EXPECT_EQ(device.screen(), "SplashCanvas") << c.loggedType;
        // Has to stop on a wrong count, as the first call is read below.
        ASSERT_EQ(device.backend->calls.size(), 1u) << c.loggedType;
        // rfind with position 0 looks only at the start of the text, so a result of 0 means that
        // the call begins with the prefix.
        EXPECT_EQ(device.backend->calls[0].rfind(c.call, 0), 0u) << device.backend->calls[0];
    }
}

TEST_F(LoginScreen, UnknownLoginTypeFallsBackToTheLoginScreen) {
    // A value no version writes: no login starts, so the splash must not stay.
    {
        engine::Settings settings(folder.path() / "settings.json");
        prefs::write(settings, prefs::kLoggedType, "Phone");
        settings.save();
    }
    LoginDevice device(folder.path());
    device.start();
    EXPECT_TRUE(device.backend->calls.empty());
    // Checked together with the empty call list: a splash without a running login would leave the
    // player with nothing to press.
    EXPECT_EQ(device.screen(), "LoginCanvas");
}

TEST_F(LoginScreen, GuestOnThisDeviceReachesTheMenuAndComesBackThereByItself) {
    {
        // False keeps the backend that the scene brings, so the guest login is answered without
        // the test calling an outcome.
        LoginDevice device(folder.path(), false);
        device.start();
        ASSERT_TRUE(device.tap("LoginCanvas/GuestButton"));
        device.run(1);
        EXPECT_EQ(device.app.scenes().activeSceneName(), scenes::kMenuScene);
        EXPECT_EQ(device.stored(prefs::kLoggedType), "Guest");
        // Makes this device's app the current one before GameManager::Instance() is asked for.
        engine::App::Scope scope(device.app);
        const std::string& name = GameManager::Instance().nameMy;
        // Five letters of "Guest" and six digits make the 11 characters.
        EXPECT_TRUE(name.size() == 11 && name.rfind("Guest", 0) == 0) << name;
    }
    // The first device is gone by now, so the second can know the guest only from what was saved
    // in the folder. It must reach the menu without a tap.
    LoginDevice next(folder.path(), false);
    next.start();
    EXPECT_EQ(next.screen(), "SplashCanvas");
    next.run(1);
    EXPECT_EQ(next.app.scenes().activeSceneName(), scenes::kMenuScene);
}

TEST_F(LoginScreen, WithoutAServerOtherLoginsEndOnTheConnectionLostDialog) {
    LoginDevice device(folder.path(), false);
    device.start();
    device.tap("LoginCanvas/EmailButton");
    device.type("IdLoginDialog/Email", "pat@example.com");
    device.type("IdLoginDialog/Password", "secret");
    device.tap("IdLoginDialog/Login");
    device.run(1);
    EXPECT_TRUE(device.connectionLostShown());
    // The failed login leaves no type behind, so the next start shows the buttons again.
    EXPECT_EQ(device.stored(prefs::kLoggedType), std::nullopt);
    // Losing the connection must end on the dialog and not in a request to close the app.
    EXPECT_FALSE(device.app.headlessDevice()->quitRequested);
}

TEST_F(LoginScreen, SplashSceneLeadsToTheLoginScene) {
    LoginDevice device(folder.path(), false);
    // Loads by index, where 0 is the splash, and does not use start(), which would go to the login
    // scene directly.
    device.app.scenes().LoadScene(0);
    device.run(0.2f);
    EXPECT_EQ(device.app.scenes().activeSceneName(), scenes::kSplashScene);
    // The splash must still be up after 0.2 seconds and have given way after 0.7 in all, so the
    // change may fall anywhere between.
    device.run(0.5f);
    EXPECT_EQ(device.app.scenes().activeSceneName(), scenes::kLoginScene);
    EXPECT_EQ(device.screen(), "LoginCanvas");
}

} // namespace
