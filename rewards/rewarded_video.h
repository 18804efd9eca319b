#pragma once
// The rewarded video advert as the rewards see it. Adverts are not wired yet: until they are,
// the device's player answers "not available" and the rewards show their no-video panel.

#include <functional>
#include <memory>

namespace engine {
class App;
}

namespace rewards {

/// Plays rewarded videos; `onReward` runs once the video ran to its end.
class RewardedVideo {
public:
    virtual ~RewardedVideo() = default;
    /// Online and a video loaded: a show would play one now.
    virtual bool IsRewardedReady() = 0;
    /// Plays a video ahead of any other advert; `onReward` runs when it was watched to the end.
    virtual void ShowRewardedPriority(std::function<void()> onReward) = 0;
    /// Asks for a video (and an interstitial) to be loaded for a later show.
    virtual void RequestAdverts() = 0;

    /// The device's player: the registered service, or the one that never has a video.
    static RewardedVideo& of(engine::App& app);
};

/// The player used while no advert network is wired: never ready, never plays.
class NoRewardedVideo : public RewardedVideo {
public:
    bool IsRewardedReady() override { return false; }
    void ShowRewardedPriority(std::function<void()> /*onReward*/) override {}
    void RequestAdverts() override {}
};

} // namespace rewards
