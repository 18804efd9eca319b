/*
 * Makes the first copy the app-wide instance, keeps it across scene loads and schedules the advert
 * request; a later copy leaves before doing any of this. FakeLoginFB shows its text through a
 * DisablePanel, which does the hiding.
 */
#include "menu/dialog_gui_controller.h"

#include "menu/disable_panel.h"
#include "menu/menu_hooks.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"

DialogGUIController* DialogGUIController::instance() {
    engine::App* app = engine::App::currentOrNull();
    return app == nullptr ? nullptr : app->instance<DialogGUIController>();
}

void DialogGUIController::Awake() {
    if (instance() != nullptr && instance() != this) {
        app().destroy(gameObject());
        return;
    }
    app().setInstance(this);
    app().DontDestroyOnLoad(gameObject());
    Invoke("ShowAppOpen", kAppOpenDelaySeconds, [this] {
        if (auto* adverts = app().service<MainMenuAdverts>()) {
            adverts->showAppOpenAd();
        }
    });
}

void DialogGUIController::OnDestroy() {
    // A rejected copy is destroyed too, and it must not clear the survivor's registration.
    if (instance() == this) {
        app().setInstance<DialogGUIController>(nullptr);
    }
}

void DialogGUIController::FakeLoginFB(float delay) {
    if (ActivateText == nullptr) {
        return;
    }
    auto* shownFor = ActivateText->getComponent<DisablePanel>();
    if (shownFor == nullptr) {
        shownFor = ActivateText->addComponent<DisablePanel>();
    }
    // Set before the text is shown again, because DisablePanel reads delay in OnEnable.
    shownFor->delay = delay;
    // Shown anew, so the wait starts over when it was still showing.
    ActivateText->SetActive(false);
    ActivateText->SetActive(true);
}
