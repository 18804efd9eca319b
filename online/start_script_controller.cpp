/*
 * Sets up the first screen of the login scene: Start() fills the coin labels, then shows either
 * the splash or the login canvas.
 */
#include "online/start_script_controller.h"

#include "core/static_strings.h"
#include "menu/prefs_keys.h"
#include "platform/engine/app.h"
#include "platform/engine/ui/text.h"

#include <string>

void StartScriptController::Start() {
    if (fbLoginCoinText != nullptr) {
        fbLoginCoinText->text = std::to_string(StaticStrings::initCoinsCountFacebook);
    }
    if (guestLoginCoinText != nullptr) {
        guestLoginCoinText->text = std::to_string(StaticStrings::initCoinsCountGuest);
    }
    // Only the key's presence counts, so an earlier guest login leads to the splash just as an
    // e-mail login does.
    const bool signedInBefore = app().settings().hasKey(prefs::kLoggedType.key);
    if (splashCanvas != nullptr) {
        splashCanvas->SetActive(signedInBefore);
    }
    if (LoginCanvas != nullptr) {
        LoginCanvas->SetActive(!signedInBefore);
    }
}

void StartScriptController::HideAllElements() {
    if (menuCanvas != nullptr) {
        menuCanvas->SetActive(true);
    }
}
