#pragma once
// A rewarded video the test plays: it runs to its end or is closed early when the test says.

#include "rewards/rewarded_video.h"

#include <functional>
#include <utility>

/// A video player whose readiness the test sets; it grants each reward as often as asked.
class ScriptedVideo : public rewards::RewardedVideo {
public:
    bool ready = true;
    int shows = 0;
    int loadRequests = 0;
    /// How many times a watched video reports its reward (a faulty network may repeat it).
    int grantsPerVideo = 1;
    std::function<void()> pending;
    std::function<void()> pendingNoReward;

    bool IsRewardedReady() override { return ready; }
    void ShowRewardedPriority(std::function<void()> onReward,
                              std::function<void()> onNoReward) override {
        ++shows;
        pending = std::move(onReward);
        pendingNoReward = std::move(onNoReward);
    }
    void RequestAdverts() override { ++loadRequests; }
    /// The video ran to its end.
    void finish() {
        pendingNoReward = nullptr;
        auto grant = std::move(pending);
        for (int i = 0; i < grantsPerVideo && grant; ++i) {
            grant();
        }
    }
    /// The player closed the video before its end.
    void closeEarly() {
        pending = nullptr;
        if (auto answer = std::exchange(pendingNoReward, nullptr)) {
            answer();
        }
    }
};
