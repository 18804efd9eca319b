/*
 * Fills and shows the result table at the end of a match. Rows are switched off when the component
 * awakes, and a row is switched on again only when a seat is written into it, so rows without a
 * seat stay hidden. Placed seats and the remaining ones share one running row index, which puts
 * the remaining ones directly below. Scene references may be left unset; each is tested before
 * use.
 */
#include "match/game_finish_window_controller.h"

#include "core/game_manager.h"
#include "core/player_object.h"
#include "match/local_identity.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"

void GameFinishWindowController::Awake() {
    for (engine::GameObject* row : AvatarsMain) {
        if (row != nullptr) {
            row->SetActive(false);
        }
    }
}

void GameFinishWindowController::fillRow(std::size_t row, const PlayerObject& seat) {
    if (AvatarsMain[row] != nullptr) {
        AvatarsMain[row]->SetActive(true);
    }
    if (AvatarsImage[row] != nullptr) {
        AvatarsImage[row]->sprite = seat.avatar;
    }
    if (Names[row] != nullptr) {
        Names[row]->text = seat.name;
    }
    if (Backgrounds[row] != nullptr) {
        Backgrounds[row]->SetActive(seat.id == localIdentity().backendId);
    }
}

void GameFinishWindowController::showWindow(
    const std::vector<std::shared_ptr<PlayerObject>>& playersFinished,
    const std::vector<std::shared_ptr<PlayerObject>>& otherPlayers, int first, int second) {
    const bool practice = !GameManager::Instance().playsForCoins();
    if (second == 0 && PrizeMainObjects[1] != nullptr) {
        PrizeMainObjects[1]->SetActive(false);
    }
    if (practice && PrizeMainObjects[0] != nullptr) {
        PrizeMainObjects[0]->SetActive(false); // a practice match pays nothing
    }
    if (prizeText[0] != nullptr) {
        prizeText[0]->text = std::to_string(first);
    }
    if (prizeText[1] != nullptr) {
        prizeText[1]->text = std::to_string(second);
    }
    (Window != nullptr ? Window : gameObject())->SetActive(true);
    if (voicePanel != nullptr) {
        voicePanel->SetActive(false);
    }
    std::size_t row = 0;
    for (const auto& seat : playersFinished) {
        // The arrays hold four entries, so a seat beyond the fourth row is skipped.
        if (row < AvatarsMain.size()) {
            fillRow(row++, *seat);
        }
    }
    const std::size_t firstOther = row;
    for (const auto& seat : otherPlayers) {
        if (row >= AvatarsMain.size()) {
            break;
        }
        fillRow(row, *seat);
        // Two or more unplaced seats have no decided order, so their place marks are hidden; a
        // single one keeps its mark.
        if (otherPlayers.size() > 1 && placeIndicators[row] != nullptr) {
            placeIndicators[row]->SetActive(false);
        }
        ++row;
    }
    // firstOther equals the number of placed rows. With 1 placed and somebody still playing,
    // second place is open, so its prize is hidden.
    if (!otherPlayers.empty() && firstOther == 1 && PrizeMainObjects[1] != nullptr) {
        PrizeMainObjects[1]->SetActive(false);
    }
}
