#pragma once
// The rewarded video advert as the rewards and the shop see it. A device without an advert
// network answers "not available" and the screens show their no-video panel.

#include <functional>
#include <memory>

namespace engine {
class App;
}

namespace rewards {

/// Plays rewarded videos. Each show ends in exactly one answer: `onReward` when the video ran to
/// its end, `onNoReward` when it was closed early, failed to show or there was none to show, so a
/// screen that waits for the video can always let go.
class RewardedVideo {
public:
    virtual ~RewardedVideo() = default;
    /// Online and a video loaded: a show would play one now.
    virtual bool IsRewardedReady() = 0;
    /// Plays a video ahead of any other advert; `onReward` runs when it was watched to the end,
    /// `onNoReward` (may be empty) when the show ended without a reward.
    virtual void ShowRewardedPriority(std::function<void()> onReward,
                                      std::function<void()> onNoReward) = 0;
    /// Asks for a video (and an interstitial) to be loaded for a later show.
    virtual void RequestAdverts() = 0;

    /// The device's player: the registered service, or the one that never has a video.
    static RewardedVideo& of(engine::App& app);
};

/// The player used while no advert network is wired: never ready, never plays.
class NoRewardedVideo : public RewardedVideo {
public:
    bool IsRewardedReady() override { return false; }
    void ShowRewardedPriority(std::function<void()> /*onReward*/,
                              std::function<void()> onNoReward) override {
        if (onNoReward) {
            onNoReward();
        }
    }
    void RequestAdverts() override {}
};

} // namespace rewards
