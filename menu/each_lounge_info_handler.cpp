/*
 * Swaps the selector's content for a panel with the current mode's text, and back again. ShowInfo
 * notes in covered_ the parts it hides and HideInfo shows those again, while Update compares
 * shownMode_ with GameManager's mode to change the text of an open panel.
 */
#include "menu/each_lounge_info_handler.h"

#include "core/game_manager.h"
#include "platform/engine/game_object.h"

namespace {

/// The Modes slot of a game mode.
std::size_t slotOf(MyGameMode mode) {
    switch (mode) {
    case MyGameMode::Quick:
        return 1;
    case MyGameMode::Master:
        return 2;
    case MyGameMode::Classic:
        break;
    }
    return 0;
}

} // namespace

void EachLoungeInfoHandler::ShowInfo() {
    if (Panel == nullptr) {
        return;
    }
    // Parts are gathered only on opening; a second call while the panel is open just refreshes the
    // texts.
    if (!infoShown()) {
        for (engine::GameObject* part : AllUI) {
            // A part that was already hidden is not noted, so closing the panel does not reveal
            // it.
            if (part != nullptr && part->activeSelf()) {
                part->SetActive(false);
                covered_.push_back(part);
            }
        }
    }
    Panel->SetActive(true);
    showModeTexts();
}

void EachLoungeInfoHandler::HideInfo() {
    if (Panel != nullptr) {
        Panel->SetActive(false);
    }
    // With nothing covered, as when OnDisable follows an earlier HideInfo, this loop does nothing.
    for (engine::GameObject* part : covered_) {
        part->SetActive(true);
    }
    covered_.clear();
    shownMode_ = -1;
}

bool EachLoungeInfoHandler::infoShown() const {
    return Panel != nullptr && Panel->activeSelf();
}

void EachLoungeInfoHandler::Update() {
    if (infoShown() && shownMode_ != static_cast<int>(GameManager::Instance().mode)) {
        showModeTexts();
    }
}

void EachLoungeInfoHandler::showModeTexts() {
    const MyGameMode mode = GameManager::Instance().mode;
    shownMode_ = static_cast<int>(mode);
    for (std::size_t i = 0; i < Modes.size(); ++i) {
        if (Modes[i] != nullptr) {
            Modes[i]->SetActive(i == slotOf(mode));
        }
    }
}
