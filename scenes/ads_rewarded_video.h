#pragma once
// The rewards' video seam played by the advert manager.

#include "rewards/rewarded_video.h"

namespace scenes {

/// Rewarded videos of AdsManagerCustom: ready when online with a video loaded; the reward runs
/// only when a video ran to its end. Without a manager nothing is ever ready.
class AdsRewardedVideo : public rewards::RewardedVideo {
public:
    bool IsRewardedReady() override;
    void ShowRewardedPriority(std::function<void()> onReward) override;
    void RequestAdverts() override;
};

} // namespace scenes
