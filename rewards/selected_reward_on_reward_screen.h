#pragma once
// The reward announcement: a gift box, then after a short delay what was won and a close button.

#include "platform/engine/component.h"

#include <array>

namespace engine {
class GameObject;
class Text;
} // namespace engine

/// Announces a coin or gem win. Prepared with prepare() before its window is shown.
class SelectedRewardOnRewardScreen : public engine::Component {
public:
    /// The current device's announcement, or null.
    static SelectedRewardOnRewardScreen* Instance();

    bool IsCoinReward = false;
    bool IsGemReward = false;
    engine::GameObject* CoinRewardScreen = nullptr;
    engine::GameObject* GemRewardScreen = nullptr;
    engine::GameObject* CloseButton = nullptr;
    engine::Text* RewardTextCoins = nullptr;
    engine::Text* RewardTextGems = nullptr;
    float DelayTime = 2.5f;
    std::array<engine::GameObject*, 2> BoxClose{};
    std::array<engine::GameObject*, 2> BoxOpen{};

    /// Sets the flags and texts for a win of `coins` and `gems` (either may be 0).
    void prepare(int coins, int gems);
    /// Prepares and shows the announcement's window.
    void announce(int coins, int gems);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};
