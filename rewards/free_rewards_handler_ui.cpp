/*
 * Keeps the reward ladder in the device settings as two flags per slot, one for collected and one
 * for collectable. ShowRewardedAd remembers the requested amount, and after the video
 * GiveRewardOnVideo maps it back to a slot, pays it and opens the next one. MainScenario paints
 * the buttons from the flags and so has to run after they change.
 */
#include "rewards/free_rewards_handler_ui.h"

#include "core/game_manager.h"
#include "menu/prefs_keys.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "rewards/coin_credit.h"
#include "rewards/free_reward_ladder.h"
#include "rewards/rewarded_video.h"
#include "rewards/selected_reward_on_reward_screen.h"

namespace {

std::string collectedKey(int number) {
    return prefs::indexedKey(prefs::kCollectedReward.key, number);
}

std::string collectableKey(int number) {
    return prefs::indexedKey(prefs::kRewardThatCanBeCollected.key, number);
}

} // namespace

FreeRewardsHandlerUI* FreeRewardsHandlerUI::Instance() {
    engine::App* app = engine::App::currentOrNull();
    // Null without a current app; otherwise whatever Awake last registered, which OnDestroy takes
    // back.
    return app != nullptr ? app->instance<FreeRewardsHandlerUI>() : nullptr;
}

void FreeRewardsHandlerUI::Awake() {
    app().setInstance(this);
    // The ladder starts over once per run of the app.
    GameManager& gm = GameManager::Instance();
    // The flags sit in the settings and would outlast the run without this reset. The marker is
    // kept on the game manager, so creating this window again in the same run keeps the progress.
    if (!gm.DidNotQuit) {
        ResetData();
        gm.DidNotQuit = true;
    }
}

void FreeRewardsHandlerUI::OnDestroy() {
    // Another instance may have registered itself in the meantime, and its entry must stay.
    if (app().instance<FreeRewardsHandlerUI>() == this) {
        app().setInstance<FreeRewardsHandlerUI>(nullptr);
    }
}

void FreeRewardsHandlerUI::OnEnable() {
    MainScenario();
}

void FreeRewardsHandlerUI::MainScenario() {
    for (int n = 0; n < prefs::kFreeRewardCount; ++n) {
        const auto slot = static_cast<std::size_t>(n);
        if (CollectButtons[slot] != nullptr) {
            // The two flags drive separate widgets. A collected slot ends up with a dead button
            // and its cover shown, because paying it also clears the collectable flag.
            CollectButtons[slot]->interactable = GetCollectedReward(n) != 1;
        }
        if (RewardsDisabler[slot] != nullptr) {
            RewardsDisabler[slot]->SetActive(GetRewardCanBeCollected(n) != 1);
        }
    }
}

int FreeRewardsHandlerUI::GetCollectedReward(int number) const {
    return app().settings().getInt(collectedKey(number), 0);
}

void FreeRewardsHandlerUI::SetCollectedReward(int number, int value) {
    app().settings().setInt(collectedKey(number), value);
}

int FreeRewardsHandlerUI::GetRewardCanBeCollected(int number) const {
    return app().settings().getInt(collectableKey(number), 0);
}

void FreeRewardsHandlerUI::SetRewardCanBeCollected(int number, int value) {
    app().settings().setInt(collectableKey(number), value);
}

void FreeRewardsHandlerUI::ResetData() {
    for (int n = 0; n < prefs::kFreeRewardCount; ++n) {
        // Only the first slot starts open; the others wait for the one before them.
        SetRewardCanBeCollected(n, n == 0 ? 1 : 0);
        SetCollectedReward(n, 0);
    }
}

void FreeRewardsHandlerUI::ShowRewardedAd(int reward) {
    // The video's callback carries no amount, so it is kept here until GiveRewardOnVideo reads it.
    Reward = reward;
    rewards::RewardedVideo& video = rewards::RewardedVideo::of(app());
    if (!video.IsRewardedReady()) {
        if (VideoNotAvaiblePanel != nullptr) {
            VideoNotAvaiblePanel->SetActive(true);
        }
        video.RequestAdverts();
        return;
    }
    // Nothing is held while the video plays, so a video without reward leaves nothing to undo.
    video.ShowRewardedPriority(rewards::once([this] { GiveRewardOnVideo(); }), {});
}

void FreeRewardsHandlerUI::GiveRewardOnVideo() {
    const int slot = rewards::ladderSlotOf(Reward);
    // A slot already collected pays nothing again: its video can only have been a repeat.
    if (slot >= 0 && GetCollectedReward(slot) != 1 && GetRewardCanBeCollected(slot) == 1) {
        GameManager::Instance().myPlayerData.addCoinsRequest(Reward);
        SetCollectedReward(slot, 1);
        SetRewardCanBeCollected(slot, 0);
        // Collecting 200 in slot 0 opens slot 1, which pays 500; the last slot has no successor to
        // open.
        if (slot + 1 < prefs::kFreeRewardCount) {
            SetRewardCanBeCollected(slot + 1, 1);
        }
        if (RewardCollectedScreen != nullptr) {
            // The amounts are handed over before RewardCollectedUIUpdate switches the screen on.
            RewardCollectedScreen->prepare(Reward, 0);
        }
    }
    // Zero is not a ladder amount, so a further callback without a new request finds no slot and
    // pays nothing.
    Reward = 0;
    RewardCollectedUIUpdate();
}

void FreeRewardsHandlerUI::RewardCollectedUIUpdate() {
    if (RewardCollectedScreen != nullptr) {
        // Switching off first makes the screen go through activation again even if it was still
        // showing.
        RewardCollectedScreen->gameObject()->SetActive(false);
        RewardCollectedScreen->gameObject()->SetActive(true);
    }
    // The buttons are repainted only after the delay, and also when nothing was paid.
    Invoke("Refresh", delay, [this] { MainScenario(); });
}
