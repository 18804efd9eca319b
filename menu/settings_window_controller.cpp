/*
 * Binds the window's toggles to stored keys through one table, each row pairing a toggle with its
 * key and an optional immediate effect. Start goes through the table twice, to show the stored
 * state and then to attach the handlers. OnEnable does the work of each showing: it pauses the
 * scrolling and asks for the banner.
 */
#include "menu/settings_window_controller.h"

#include "menu/menu_hooks.h"
#include "menu/prefs_keys.h"
#include "platform/engine/app.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/scroll_rect.h"
#include "platform/engine/ui/toggle.h"

#include <functional>
#include <utility>

void SettingsWindowController::OnEnable() {
    if (scrollRect != nullptr) {
        scrollRect->vertical = false;
        Invoke("EnableScroll", kScrollPauseSeconds, [this] { scrollRect->vertical = true; });
    }
    if (auto* adverts = app().service<MainMenuAdverts>()) {
        adverts->showBannerAfterAppOpen();
    }
}

void SettingsWindowController::Start() {
    engine::Settings& settings = app().settings();
    using Effect = std::function<void(bool on)>;
    // The handlers hold the app and not this component, so they need nothing of the window once
    // attached.
    engine::App* device = &app();
    const std::pair<engine::Toggle*, std::pair<prefs::IntKey, Effect>> switches[] = {
        {Sounds, {prefs::kSounds, [device](bool on) { device->masterVolume = on ? 1.f : 0.f; }}},
        {Vibrations, {prefs::kVibrations, {}}},
        {Notifications,
         {prefs::kNotifications,
          [](bool on) {
              if (!on) {
                  engine::logInfo("Clear notifications!");
              }
          }}},
        {FriendsRequests, {prefs::kFriendsRequests, {}}},
        {PrivateRoomRequests, {prefs::kPrivateRoomRequests, {}}},
    };
    // Positions first, handlers after: showing the stored state stores nothing.
    for (const auto& [toggle, binding] : switches) {
        if (toggle != nullptr) {
            toggle->setIsOn(prefs::isSwitchOn(settings, binding.first));
        }
    }
    for (const auto& [toggle, binding] : switches) {
        if (toggle == nullptr) {
            continue;
        }
        toggle->onValueChanged.clear();
        // The table is local to Start, so the handler copies its key and effect instead of
        // referring to the row. Effects run from here alone: showing a stored "off" does not
        // itself touch masterVolume.
        toggle->onValueChanged.push_back(
            [device, key = binding.first, effect = binding.second](bool on) {
                prefs::setSwitch(device->settings(), key, on);
                if (effect) {
                    effect(on);
                }
            });
    }
}
