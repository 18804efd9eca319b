/*
 * Every enable replaces the pending hide and every disable cancels it, so at most one waits.
 */
#include "menu/disable_panel.h"

#include "platform/engine/game_object.h"

namespace {
constexpr const char* kHide = "HidePanel";
}

void DisablePanel::OnEnable() {
    CancelInvoke(kHide);
    Invoke(kHide, delay, [this] { gameObject()->SetActive(false); });
}

void DisablePanel::OnDisable() {
    CancelInvoke(kHide);
}
