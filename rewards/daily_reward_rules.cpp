/*
 * Works out the calendar from tick counts its caller passes in; nothing here reads a clock or a
 * setting. checkRewards picks the claimable day and timeLeft gives the wait, both moving the
 * present ahead by debugHours. isoText and parseIsoText carry a claim time to text and back
 * without losing ticks.
 */
#include "rewards/daily_reward_rules.h"

#include "core/tick_count.h"
#include "rewards/fortune_wheel_rules.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace rewards {

namespace {

constexpr std::int64_t kTicksPerDay = 24 * kTicksPerHour;

} // namespace

CalendarState checkRewards(int lastReward, std::optional<std::int64_t> lastRewardTicks,
                           std::int64_t nowTicks, int debugHours, int dayCount, bool resetPrize) {
    // With no claim time there is no gap to measure, so day 1 is offered at once.
    if (!lastRewardTicks) {
        return {1, lastReward};
    }
    const std::int64_t gap = std::llabs(nowTicks + debugHours * kTicksPerHour - *lastRewardTicks);
    // Whole days, rounded down: 23 hours gives 0, 47 hours gives 1 and 48 hours gives 2, so the
    // next day stays claimable for one day only.
    const std::int64_t days = gap / kTicksPerHour / 24;
    if (days == 0) {
        return {0, lastReward};
    }
    if (days == 1) {
        // With a dayCount of 7, a last day of 3 offers day 4, while 7 starts over with day 1 and
        // no day claimed.
        return lastReward == dayCount ? CalendarState{1, 0}
                                      : CalendarState{lastReward + 1, lastReward};
    }
    if (resetPrize) {
        return {1, 0};
    }
    // Without the reset a long gap changes nothing; nothing was claimable before either.
    return {0, lastReward};
}

std::int64_t timeLeft(std::int64_t lastRewardTicks, std::int64_t nowTicks, int debugHours) {
    // A claim 20 hours ago leaves 4 hours; once the 24 hours have passed the result is negative.
    return lastRewardTicks - nowTicks - debugHours * kTicksPerHour + kTicksPerDay;
}

std::string comeBackText(std::int64_t leftTicks) {
    // Whole hours, not wrapped at a day: right at the claim the wait is 24:00:00, not 00:00:00.
    const std::int64_t seconds = leftTicks / ticks::kTicksPerSecond;
    return "Come back in " +
           clockText(static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                     static_cast<int>(seconds % 60)) +
           " for your next reward";
}

std::string isoText(std::int64_t value) {
    using namespace std::chrono;
    const std::int64_t sinceEpoch = value - ticks::kUnixEpochTicks;
    std::int64_t dayNumber = sinceEpoch / kTicksPerDay;
    std::int64_t within = sinceEpoch % kTicksPerDay;
    // Division rounds toward zero, so a time before 1970 leaves a negative remainder. One tick
    // before the epoch becomes day -1 with the last tick of that day.
    if (within < 0) {
        within += kTicksPerDay;
        --dayNumber;
    }
    const year_month_day date{sys_days{days{dayNumber}}};
    const std::int64_t secondOfDay = within / ticks::kTicksPerSecond;
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%07d", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(secondOfDay / 3600),
                  int(secondOfDay / 60 % 60), int(secondOfDay % 60),
                  int(within % ticks::kTicksPerSecond));
    return text;
}

std::optional<std::int64_t> parseIsoText(std::string_view text) {
    using namespace std::chrono;
    int y = 0;
    unsigned mo = 0;
    unsigned d = 0;
    int h = 0;
    int mi = 0;
    int s = 0;
    int used = 0;
    const std::string copy(text);
    // %n stores how many characters were read but is not counted in the result, so 6 means that
    // every field was found and used points just past the seconds.
    if (std::sscanf(copy.c_str(), "%4d-%2u-%2uT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) <
        6) {
        return std::nullopt;
    }
    // The field widths let through dates such as 30 February; ok() refuses them before the
    // conversion to days.
    const year_month_day date{year{y}, month{mo}, day{d}};
    if (!date.ok() || h > 23 || mi > 59 || s > 59) {
        return std::nullopt;
    }
    std::int64_t fraction = 0;
    std::size_t i = static_cast<std::size_t>(used);
    if (i < copy.size() && copy[i] == '.') {
        std::int64_t scale = ticks::kTicksPerSecond;
        // Each digit is worth a tenth of the one before, so short fractions work: .25 adds two
        // tenths and five hundredths of a second. Digits finer than a tick add 0.
        for (++i; i < copy.size() && copy[i] >= '0' && copy[i] <= '9'; ++i) {
            scale /= 10;
            fraction += (copy[i] - '0') * scale;
        }
    }
    const std::int64_t dayNumber = sys_days{date}.time_since_epoch().count();
    return ticks::kUnixEpochTicks + dayNumber * kTicksPerDay +
           (static_cast<std::int64_t>(h) * 3600 + mi * 60 + s) * ticks::kTicksPerSecond + fraction;
}

} // namespace rewards
