#pragma once
// The card picker: for one video a light runs over face-down cards, stops on one, and the
// card turns to show 20 to 99 coins.

#include "platform/engine/component.h"

#include <vector>

namespace engine {
class GameObject;
class Image;
class Text;
} // namespace engine

/// Shuffles the highlight over the cards and pays the drawn card's prize.
class MyCardPickerBro : public engine::Component {
public:
    std::vector<engine::Image*> AnimateImages;
    std::vector<engine::GameObject*> MainCardImages;
    engine::Text* RewardText = nullptr;
    engine::Text* CollectScreenRewardText = nullptr;
    engine::GameObject* RewardCollectButton = nullptr;
    engine::GameObject* RewardShowImage = nullptr;
    engine::GameObject* HighlightedPanel = nullptr;
    engine::GameObject* RewardedSuccessfullScreen = nullptr;
    engine::GameObject* SpinButton = nullptr;
    engine::GameObject* CollectButton = nullptr;
    engine::GameObject* VideoNotAvaiblePanel = nullptr;
    float speed = 0.15f;
    int CurrentImage = 0;
    int reward = 0;
    bool AnimationStarted = false;

    void SpinButtonClicked();
    void RewardOnVideo();
    void AnimationStart();
    void AnimationStop();
    void wait();
    void CollectReward();
    void CollectButtonClicked();
    void ResetAll();

private:
    /// Moves `object` onto the drawn card's place and shows it.
    void placeOnDrawnCard(engine::GameObject* object);
};
