#pragma once
// The daily reward calendar: one prize per day of a cycle, the next one 24 hours after the
// last claim, the cycle restarted after a gap of 48 hours.

#include "platform/engine/component.h"
#include "rewards/daily_reward_rules.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/// One day's prize.
struct Reward {
    std::string unit;
    int reward = 0;
    bool isCoins = false;
    bool isGems = false;
    std::string sprite;
};

/// The calendar's state and its claim; the stored keys carry the progress across runs.
class DailyRewards : public engine::Component {
public:
    std::vector<Reward> rewards;
    std::int64_t now = 0;
    std::optional<std::int64_t> lastRewardTime;
    int availableReward = 0;
    int lastReward = 0;
    bool keepOpen = true;
    bool resetPrize = true;
    int debugTime = 0;
    int instanceId = 0;
    /// The day just claimed.
    std::function<void(int day)> onClaimPrize;
    /// Initialisation finished: no error, or the error's message.
    std::function<void(bool error, const std::string& message)> onInitialize;

    void Start() override;
    void OnApplicationPause(bool paused) override;

    void CheckRewards();
    void ClaimPrize();
    const Reward& GetReward(int day) const;
    /// Ticks until the next day can be claimed.
    std::int64_t GetTimeDifference() const;
    /// Forgets the last day claimed.
    void Reset();
    /// Reads the clock again; false when it cannot be had.
    bool refreshNow();

private:
    std::string key(std::string_view name) const;
};
