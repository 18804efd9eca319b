/*
 * Keeps the calendar's progress in the settings and pays the prize of the claimable day. Start and
 * OnApplicationPause read the clock into now, then CheckRewards derives the claimable day from it
 * and the stored values. ClaimPrize uses that same now, so refreshNow has to run before either.
 */
#include "rewards/daily_rewards.h"

#include "core/game_manager.h"
#include "menu/prefs_keys.h"
#include "platform/engine/app.h"
#include "platform/engine/log.h"
#include "rewards/coin_credit.h"
#include "rewards/reward_clock.h"

std::string DailyRewards::key(std::string_view name) const {
    return prefs::calendarKey(name, instanceId);
}

bool DailyRewards::refreshNow() {
    now = rewards::RewardClock::of(app()).nowTicks();
    return now > 0;
}

void DailyRewards::Start() {
    if (!refreshNow()) {
        if (onInitialize) {
            onInitialize(true, "The current time is not available");
        }
        return;
    }
    debugTime = app().settings().getInt(key(prefs::kDebugTime.key), 0);
    CheckRewards();
    if (onInitialize) {
        onInitialize(false, {});
    }
}

// The argument is ignored, so pausing and resuming both check again.
void DailyRewards::OnApplicationPause(bool /*paused*/) {
    if (refreshNow()) {
        CheckRewards();
    }
}

void DailyRewards::CheckRewards() {
    engine::Settings& settings = app().settings();
    lastReward = settings.getInt(key(prefs::kLastReward.key), 0);
    const std::string stored = settings.getString(key(prefs::kLastRewardTime.key));
    // Text that cannot be parsed counts as no claim time, just like an empty setting.
    lastRewardTime = stored.empty() ? std::nullopt : rewards::parseIsoText(stored);
    const rewards::CalendarState state = rewards::checkRewards(
        lastReward, lastRewardTime, now, debugTime, static_cast<int>(rewards.size()), resetPrize);
    // A restarted cycle changes only these fields; the settings keep the old day until the next
    // claim.
    availableReward = state.availableReward;
    lastReward = state.lastReward;
}

void DailyRewards::ClaimPrize() {
    if (availableReward <= 0) {
        if (availableReward == 0) {
            engine::logError("Error! The player is trying to claim the same reward twice.");
        }
        CheckRewards();
        return;
    }
    // Copied because the handler below may change availableReward.
    const int day = availableReward;
    if (onClaimPrize) {
        onClaimPrize(day);
    }
    engine::Settings& settings = app().settings();
    settings.setInt(key(prefs::kLastReward.key), day);
    // The debug hours are stored with the time because checkRewards adds them to now as well; the
    // gap right after a claim is therefore 0.
    settings.setString(key(prefs::kLastRewardTime.key),
                       rewards::isoText(now + debugTime * rewards::kTicksPerHour));
    settings.setInt(key(prefs::kDebugTime.key), debugTime);
    const Reward& prize = GetReward(day);
    if (prize.isCoins) {
        GameManager::Instance().myPlayerData.addCoinsRequest(prize.reward);
    } else if (prize.isGems) {
        rewards::addGems(app(), prize.reward);
    }
    // Sets availableReward to 0, so a second claim ends in the branch above.
    CheckRewards();
}

const Reward& DailyRewards::GetReward(int day) const {
    // Days count from 1; at() throws for a day outside the list.
    return rewards.at(static_cast<std::size_t>(day - 1));
}

std::int64_t DailyRewards::GetTimeDifference() const {
    return lastRewardTime ? rewards::timeLeft(*lastRewardTime, now, debugTime) : 0;
}

void DailyRewards::Reset() {
    // The claim time stays stored, so the wait goes on.
    app().settings().deleteKey(key(prefs::kLastReward.key));
}
