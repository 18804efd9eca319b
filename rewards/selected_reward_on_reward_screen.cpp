/*
 * Shows a win in two stages: OnEnable picks the coin or gem panel and hides the texts and close
 * button, then the delayed Reveal brings them in and opens the box. The flags and texts set by
 * prepare must be in place before the window is enabled. OnDisable closes the box again for the
 * next win.
 */
#include "rewards/selected_reward_on_reward_screen.h"

#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/text.h"
#include "rewards/coin_credit.h"

namespace {

void show(engine::GameObject* object, bool active) {
    if (object != nullptr) {
        object->SetActive(active);
    }
}

} // namespace

SelectedRewardOnRewardScreen* SelectedRewardOnRewardScreen::Instance() {
    engine::App* app = engine::App::currentOrNull();
    return app != nullptr ? app->instance<SelectedRewardOnRewardScreen>() : nullptr;
}

void SelectedRewardOnRewardScreen::Awake() {
    app().setInstance(this);
}

void SelectedRewardOnRewardScreen::OnDestroy() {
    // Clears the slot if it still holds this object, so a screen that registered later stays
    // reachable.
    if (app().instance<SelectedRewardOnRewardScreen>() == this) {
        app().setInstance<SelectedRewardOnRewardScreen>(nullptr);
    }
}

void SelectedRewardOnRewardScreen::prepare(int coins, int gems) {
    IsCoinReward = false;
    IsGemReward = false;
    if (coins > 0) {
        IsCoinReward = true;
        RewardTextCoins->text = rewards::coinsText(coins);
    }
    if (gems > 0) {
        IsGemReward = true;
        RewardTextGems->text = rewards::gemsText(gems);
    }
}

void SelectedRewardOnRewardScreen::announce(int coins, int gems) {
    prepare(coins, gems);
    // Off and on again forces a fresh OnEnable even when the window is already open, and OnDisable
    // cancels a Reveal still pending from the previous win.
    gameObject()->SetActive(false);
    gameObject()->SetActive(true);
}

void SelectedRewardOnRewardScreen::OnEnable() {
    show(CloseButton, false);
    show(RewardTextCoins->gameObject(), false);
    show(RewardTextGems->gameObject(), false);
    // With both flags set the coin panel wins, though Reveal shows both texts.
    if (IsCoinReward) {
        show(CoinRewardScreen, true);
        show(GemRewardScreen, false);
    } else if (IsGemReward) {
        show(GemRewardScreen, true);
        show(CoinRewardScreen, false);
    }
    Invoke("Reveal", DelayTime, [this] {
        show(CloseButton, true);
        show(RewardTextCoins->gameObject(), IsCoinReward);
        show(RewardTextGems->gameObject(), IsGemReward);
        // The gift opens as the prize shows.
        for (std::size_t i = 0; i < BoxOpen.size(); ++i) {
            show(BoxClose[i], false);
            show(BoxOpen[i], true);
        }
    });
}

void SelectedRewardOnRewardScreen::OnDisable() {
    CancelInvoke("Reveal");
    for (std::size_t i = 0; i < BoxOpen.size(); ++i) {
        show(BoxOpen[i], false);
        show(BoxClose[i], true);
    }
}
