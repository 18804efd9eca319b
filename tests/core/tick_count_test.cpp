// The profile's tick-count time: 100 ns steps since the year 1, on the local clock.

#include "core/tick_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

using namespace std::chrono;

// The offset is in seconds and is added to UTC: two hours are 7200 s, or 72000000000 ticks at ten
// million per second. In the same way 1500 ms add 15000000 ticks, and one second before the epoch
// takes off 10000000.
TEST(TickCount, CountsFromTheYearOneOnTheLocalClock) {
    struct Case {
        system_clock::time_point utc;
        long offset = 0;
        std::int64_t ticks = 0;
        const char* what = "";
    };
    const system_clock::time_point epoch{};
    const Case cases[] = {
        {epoch, 0, 621355968000000000, "the Unix epoch"},
        {sys_days{2000y / January / 1}, 0, 630822816000000000, "1 January 2000"},
        {sys_days{2024y / February / 29} + 12h, 0, 638448048000000000, "a leap day at noon"},
        {epoch, 2 * 3600, 621355968000000000 + 72000000000, "two hours ahead of UTC"},
        {epoch, -3600, 621355968000000000 - 36000000000, "an hour behind"},
        {epoch + milliseconds(1500), 0, 621355968015000000, "fractions of a second"},
        {epoch - seconds(1), 0, 621355967990000000, "before the epoch"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ticks::tickCount(c.utc, c.offset), c.ticks) << c.what;
    }
}

// Eighteen digits in this century (6.3e17 ticks), nineteen from the year 3170 on.
TEST(TickCount, TextIsPlainDecimal) {
    const std::string now = ticks::nowTickText();
    // The parameter is unsigned char because isdigit is undefined for negative values other than
    // EOF.
    const bool digits =
        std::all_of(now.begin(), now.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    // The size is tested before the first character is read, so empty text fails without being
    // indexed. A leading zero would mean padding.
    EXPECT_TRUE(digits && (now.size() == 18 || now.size() == 19) && now[0] != '0') << now;
}

} // namespace
