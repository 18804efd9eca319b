/*
 * A spin runs as a chain of timed steps that hand over through CurrentImage and reward. A ready
 * video leads to RewardOnVideo, which repeats AnimationStart until AnimationStop cancels it; wait
 * then puts the first button on the lit card. CollectReward draws the prize, CollectButtonClicked
 * pays it, and ResetAll lays the table out for the next spin. AnimationStarted blocks a second
 * spin from the click until wait, and the hidden SpinButton covers the steps after that.
 */
#include "rewards/my_card_picker_bro.h"

#include "art/sound_keys.h"
#include "core/game_manager.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/ref.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"
#include "rewards/coin_credit.h"
#include "rewards/free_reward_ladder.h"
#include "rewards/rewarded_video.h"

#include <algorithm>

namespace {

void show(engine::GameObject* object, bool active) {
    if (object != nullptr) {
        object->SetActive(active);
    }
}

} // namespace

void MyCardPickerBro::SpinButtonClicked() {
    if (AnimationStarted) {
        return;
    }
    rewards::RewardedVideo& video = rewards::RewardedVideo::of(app());
    if (!video.IsRewardedReady()) {
        show(VideoNotAvaiblePanel, true);
        return;
    }
    // Raised before the show, because a player may answer inside the call: NoRewardedVideo runs
    // onNoReward at once, and a flag set afterwards would stay up and block later clicks.
    AnimationStarted = true;
    // A video that ends without a reward draws nothing: the next click may try again. The window
    // may be gone by the time the video ends.
    engine::Ref<MyCardPickerBro> self = this;
    video.ShowRewardedPriority(rewards::once([self] {
                                   if (self != nullptr) {
                                       self->RewardOnVideo();
                                   }
                               }),
                               [self] {
                                   if (self != nullptr) {
                                       self->AnimationStarted = false;
                                   }
                               });
}

void MyCardPickerBro::RewardOnVideo() {
    AnimationStarted = true;
    show(SpinButton, false);
    show(HighlightedPanel, true);
    // The first highlight comes after 1 s and the next ones every `speed` seconds, so at 0.15
    // about twenty cards light up before Stop fires at 4 s.
    InvokeRepeating("Shuffle", 1, speed, [this] { AnimationStart(); });
    Invoke("Stop", 4, [this] { AnimationStop(); });
}

void MyCardPickerBro::AnimationStart() {
    for (engine::Image* highlight : AnimateImages) {
        highlight->gameObject()->SetActive(false);
    }
    // The last card is never drawn.
    const int drawable = static_cast<int>(AnimateImages.size()) - 1;
    // The upper bound is exclusive: nine images give indexes 0 to 7. std::max keeps the range from
    // being empty, so a single image still yields index 0.
    CurrentImage = app().random().range(0, std::max(drawable, 1));
    AnimateImages[static_cast<std::size_t>(CurrentImage)]->gameObject()->SetActive(true);
    app().audio().play(std::string(art::sound::kStep1), 1, false);
}

void MyCardPickerBro::AnimationStop() {
    CancelInvoke("Shuffle");
    Invoke("Wait", 1, [this] { wait(); });
}

void MyCardPickerBro::wait() {
    show(HighlightedPanel, false);
    placeOnDrawnCard(RewardCollectButton);
    AnimationStarted = false;
}

void MyCardPickerBro::CollectReward() {
    // The + 1 makes kCardPrizeMax itself a possible prize.
    reward = app().random().range(rewards::kCardPrizeMin, rewards::kCardPrizeMax + 1);
    const std::string text = std::to_string(reward) + "Coins";
    RewardText->text = text;
    CollectScreenRewardText->text = text;
    show(MainCardImages[static_cast<std::size_t>(CurrentImage)], false);
    show(RewardCollectButton, false);
    placeOnDrawnCard(RewardShowImage);
    show(CollectButton, true);
}

void MyCardPickerBro::CollectButtonClicked() {
    // The prize is paid once: a second click finds it already gone.
    if (reward <= 0) {
        return;
    }
    show(RewardedSuccessfullScreen, true);
    GameManager::Instance().myPlayerData.addCoinsRequest(reward);
    reward = 0;
    ResetAll();
}

void MyCardPickerBro::ResetAll() {
    show(HighlightedPanel, false);
    show(RewardShowImage, false);
    show(RewardCollectButton, false);
    show(CollectButton, false);
    show(SpinButton, true);
    for (engine::Image* highlight : AnimateImages) {
        highlight->gameObject()->SetActive(false);
    }
    for (engine::GameObject* card : MainCardImages) {
        show(card, true);
    }
}

void MyCardPickerBro::placeOnDrawnCard(engine::GameObject* object) {
    // CurrentImage was picked from AnimateImages, so both lists must hold the cards in the same
    // order.
    engine::GameObject* card = MainCardImages[static_cast<std::size_t>(CurrentImage)];
    // The parent comes first, since position and anchors are relative to it.
    object->setParent(card->parent());
    object->rect.position = card->rect.position;
    object->rect.anchorMin = card->rect.anchorMin;
    object->rect.anchorMax = card->rect.anchorMax;
    object->SetActive(true);
    object->SetAsLastSibling();
}
