#pragma once
// The rewards' video seam played by the advert manager.

#include "rewards/rewarded_video.h"

namespace scenes {

/// Rewarded videos of AdsManagerCustom: ready when online with a video loaded; the reward runs
/// only when a video ran to its end, any other end of the show answers "no reward". Without a
/// manager nothing is ever ready.
class AdsRewardedVideo : public rewards::RewardedVideo {
public:
    bool IsRewardedReady() override;
    void ShowRewardedPriority(std::function<void()> onReward,
                              std::function<void()> onNoReward) override;
    void RequestAdverts() override;
};

} // namespace scenes
