/*
 * Answers login calls with timers instead of a network. A guest login reports success to
 * FacebookManager and then loads the menu scene by a second timer; the other calls share one path
 * that logs a warning and reports a failed login.
 */
#include "online/device_only_sign_in.h"

#include "core/game_manager.h"
#include "online/facebook_manager.h"
#include "online/guest_account.h"
#include "platform/engine/app.h"

void DeviceOnlySignIn::loginWithCustomId(const std::string& /*customId*/) {
    Invoke("GuestLogin", answerSeconds, [this] {
        GameManager& gm = GameManager::Instance();
        // A name that is already set is kept, so only a nameless guest gets a new one.
        if (gm.nameMy.empty()) {
            gm.nameMy = login::newGuestName(app().random());
        }
        if (FacebookManager* manager = gm.facebookManager) {
            manager->guestLoginSucceeded();
        }
        Invoke("loadSceneMenu", 0.1f, [this] { app().scenes().LoadScene(menuScene); });
    });
}

void DeviceOnlySignIn::loginWithEmail(const login::EmailCredentials& /*account*/) {
    answerUnreachable("E-mail login");
}

void DeviceOnlySignIn::registerAccount(const login::RegistrationInput& /*input*/) {
    answerUnreachable("Registration");
}

void DeviceOnlySignIn::sendRecoveryMail(const std::string& /*email*/) {
    answerUnreachable("Password recovery");
}

void DeviceOnlySignIn::startSocialSignIn() {
    answerUnreachable("Social sign-in");
}

void DeviceOnlySignIn::continueSocialLogin() {
    answerUnreachable("Social login");
}

void DeviceOnlySignIn::answerUnreachable(const char* what) {
    // The bare pointer is read only when the timer fires, so callers must pass text that outlives
    // the wait, such as the literals above.
    Invoke("Unreachable", answerSeconds, [what] {
        engine::logWarning(std::string(what) + ": no game server is configured");
        if (FacebookManager* manager = GameManager::Instance().facebookManager) {
            manager->loginFailed();
        }
    });
}
