/*
 * Lets the player pick rule variant and stake, or seats for a local match, and then starts the
 * table. Opening the window goes back to stake 0 and Classic; later mode and stake choices go
 * straight to GameManager, while the local seat count stays here. startGame then reads GameManager
 * to choose between a local match and an online table. The opener must set offlineMode and type on
 * GameManager before activating the window, because OnEnable picks the visible parts from them.
 */
#include "menu/game_configration_controller.h"

#include "core/game_manager.h"
#include "core/static_strings.h"
#include "menu/menu_hooks.h"
#include "menu/menu_rules.h"
#include "menu/online_table.h"
#include "menu/prefs_keys.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"

#include <algorithm>

namespace {

void setActive(engine::GameObject* object, bool active) {
    if (object != nullptr) {
        object->SetActive(active);
    }
}

} // namespace

void GameConfigrationController::OnEnable() {
    GameManager& gm = GameManager::Instance();
    const bool local = gm.offlineMode;
    currentBidIndex = 0;
    // Also writes the first stake into payoutCoins, so a stake left from an earlier table cannot
    // carry over.
    UpdateBid(true);
    ChangeGameModeMine(MyGameMode::Classic);
    if (TitleText != nullptr) {
        TitleText->text = local ? "Play Local" : menu::tableTitle(gm.type);
    }
    setActive(privateRoomJoin, !local && gm.type == MyGameType::Private);
    setActive(stakePart, !local);
    setActive(seatPart, local);
    // The seat type seeds the choice: TwoPlayer opens with 2 seats, FourPlayer with 4.
    if (local) {
        setLocalSeats(menu::seatsOf(gm.type));
    }
}

void GameConfigrationController::OnDisable() {
    setActive(privateRoomJoin, false);
    currentBidIndex = 0;
    // Passing false resets the labels but leaves payoutCoins alone, so GameManager keeps the
    // chosen stake after the window closes.
    UpdateBid(false);
}

// Both stake tables are indexed unchecked, so currentBidIndex must already be in range here.
void GameConfigrationController::UpdateBid(bool changeBidInGM) {
    const auto index = static_cast<std::size_t>(currentBidIndex);
    if (bidText != nullptr) {
        bidText->text = std::string(StaticStrings::bidValuesStrings[index]);
    }
    if (entryText != nullptr) {
        entryText->text = "Entry " + menu::groupedCoins(StaticStrings::bidValues[index]);
    }
    if (changeBidInGM) {
        GameManager::Instance().payoutCoins = StaticStrings::bidValues[index];
    }
    showStakeHighlight();
}

void GameConfigrationController::IncreaseBid() {
    if (currentBidIndex < kStakeCount - 1) {
        currentBidIndex = raisedStakeIndex(currentBidIndex);
        UpdateBid(true);
    }
}

void GameConfigrationController::DecreaseBid() {
    if (currentBidIndex > 0) {
        currentBidIndex = loweredStakeIndex(currentBidIndex);
        UpdateBid(true);
    }
}

void GameConfigrationController::BidSelection(int index) {
    // Out-of-range buttons land on the nearest stake: with 8 stakes, 9 becomes 7 and -1 becomes 0.
    currentBidIndex = std::clamp(index, 0, kStakeCount - 1);
    UpdateBid(true);
    prefs::write(app().settings(), prefs::kSelectedLounge, currentBidIndex);
}

void GameConfigrationController::ChangeGameModeMine(MyGameMode mode) {
    GameManager::Instance().mode = mode;
    const std::string caption = menu::stakeButtonCaption(mode);
    if (!caption.empty()) {
        const engine::Sprite& icon = IconSpritesMode[mode == MyGameMode::Quick ? 1 : 0];
        for (std::size_t i = 0; i < ModeTextOnEveryLoungeButton.size(); ++i) {
            ModeTextOnEveryLoungeButton[i]->text = caption;
            // The icon list may be shorter than the caption list; the surplus buttons then get a
            // caption without an icon.
            if (i < IconImageMode.size()) {
                IconImageMode[i]->sprite = icon;
            }
        }
    }
    // All highlights go off first, so the previous mode need not be remembered. The mode's numeric
    // value is the array index and must stay below 3.
    for (engine::GameObject* highlight : ModeButtonHighlighters) {
        setActive(highlight, false);
    }
    setActive(ModeButtonHighlighters[static_cast<std::size_t>(mode)], true);
}

void GameConfigrationController::setLocalSeats(int seats) {
    // Anything but 2 becomes 4, so exactly one of the two highlights is lit.
    localSeats = seats == 2 ? 2 : 4;
    setActive(seatHighlighters[0], localSeats == 2);
    setActive(seatHighlighters[1], localSeats == 4);
}

void GameConfigrationController::startGame() {
    GameManager& gm = GameManager::Instance();
    const MenuHooks& hooks = app().singleton<MenuHooks>();
    if (gm.offlineMode) {
        // Practice against the computer: no stake, nothing to pay.
        if (hooks.startLocalMatch) {
            hooks.startLocalMatch(localSeats, gm.mode);
        }
        return;
    }
    if (!menu::canPayStake(gm.myPlayerData.GetCoins(), gm.payoutCoins)) {
        if (engine::GameObject* dialog = gm.dialog.get()) {
            dialog->SetActive(true);
        }
        return;
    }
    // The board takes the look of the stake played, however it was chosen.
    prefs::write(app().settings(), prefs::kSelectedLounge, currentBidIndex);
    // The type travels as seats plus a private flag and is rebuilt on the other side: Private goes
    // out as 4 and true and comes back as Private.
    menu::startOnlineTable(app(), gm.mode, menu::seatsOf(gm.type), gm.payoutCoins,
                           gm.type == MyGameType::Private);
}

void GameConfigrationController::setCreatedProvateRoom() {
    GameManager::Instance().JoinedByID = false;
}

void GameConfigrationController::HideThisScreen() {
    gameObject()->SetActive(false);
}

void GameConfigrationController::showStakeHighlight() {
    for (std::size_t i = 0; i < stakeHighlighters.size(); ++i) {
        setActive(stakeHighlighters[i], static_cast<int>(i) == currentBidIndex);
    }
}
