#pragma once
// The daily calendar's rules: which day is claimable after how long, the countdown text and
// the stored time's text form.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rewards {

/// Ticks in one hour.
inline constexpr std::int64_t kTicksPerHour = 36000000000;

/// What the calendar offers: the claimable day (0: none) and the last day claimed (0: none).
struct CalendarState {
    int availableReward = 0;
    int lastReward = 0;
    bool operator==(const CalendarState&) const = default;
};

/// Availability from the stored last day and claim time. `dayCount` is the cycle's length;
/// `resetPrize` restarts the cycle after a gap of 48 hours or more.
CalendarState checkRewards(int lastReward, std::optional<std::int64_t> lastRewardTicks,
                           std::int64_t nowTicks, int debugHours, int dayCount, bool resetPrize);

/// Ticks until the next day can be claimed: 24 h after the last claim.
std::int64_t timeLeft(std::int64_t lastRewardTicks, std::int64_t nowTicks, int debugHours);
/// "Come back in hh:mm:ss for your next reward".
std::string comeBackText(std::int64_t leftTicks);

/// A local tick count as "2024-03-01T18:05:09.1234567".
std::string isoText(std::int64_t ticks);
/// The tick count of such a text (a zone offset after it is ignored: the times are local).
std::optional<std::int64_t> parseIsoText(std::string_view text);

} // namespace rewards
