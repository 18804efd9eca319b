#pragma once
// The free-rewards window: a ladder of four coin rewards, each collected with one video.

#include "platform/engine/component.h"

#include <array>

namespace engine {
class Button;
class GameObject;
} // namespace engine

class SelectedRewardOnRewardScreen;

/// Shows which ladder slot can be collected and pays a slot once its video was watched.
class FreeRewardsHandlerUI : public engine::Component {
public:
    static FreeRewardsHandlerUI* Instance();

    std::array<engine::Button*, 4> CollectButtons{};
    std::array<engine::GameObject*, 4> RewardsDisabler{};
    /// The announcement shown after a collection.
    SelectedRewardOnRewardScreen* RewardCollectedScreen = nullptr;
    engine::GameObject* VideoNotAvaiblePanel = nullptr;
    float delay = 2.0f;

    void MainScenario();
    int GetCollectedReward(int number) const;
    void SetCollectedReward(int number, int value);
    int GetRewardCanBeCollected(int number) const;
    void SetRewardCanBeCollected(int number, int value);
    /// Slot 0 collectable, the others locked, none collected.
    void ResetData();
    /// A slot's collect button: asks for a video that pays `reward` coins.
    void ShowRewardedAd(int reward);
    /// The video's reward for the amount stored by ShowRewardedAd.
    void GiveRewardOnVideo();
    void RewardCollectedUIUpdate();

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    int Reward = 0;
};
