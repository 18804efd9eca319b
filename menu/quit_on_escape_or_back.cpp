/*
 * Polls the back key and spends a press on one thing only: closing one open window or, when none
 * is open, quitting the app.
 */
#include "menu/quit_on_escape_or_back.h"

#include "menu/window_transition_controller.h"
#include "platform/engine/app.h"
#include "platform/engine/device.h"
#include "platform/engine/game_object.h"

void QuitOnEscapeOrBack::Update() {
    if (!app().input().GetKeyDownBack()) {
        return;
    }
    for (auto it = windowsClosedFirst.rbegin(); it != windowsClosedFirst.rend(); ++it) {
        engine::GameObject* window = *it;
        if (window != nullptr && window->activeInHierarchy()) {
            // A window with a transition stays active until its hide animation ends; others vanish
            // at once.
            if (auto* transition = window->getComponent<WindowTransitionController>()) {
                transition->HideScreen();
            } else {
                window->SetActive(false);
            }
            return;
        }
    }
    app().device().quit();
}
