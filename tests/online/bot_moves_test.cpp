// The computer players' shared list: drawing it, its text form, and reading it back.

#include "core/game_manager.h"
#include "online/bot_moves.h"
#include "platform/engine/app.h"
#include "platform/engine/random.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// Keeps empty parts, so there is one part more than there are separators: a trailing comma after
// 100 values would give 101 parts and fail the size checks.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find(separator, begin)) != std::string::npos;
         begin = end + 1) {
        parts.push_back(text.substr(begin, end - begin));
    }
    parts.push_back(text.substr(begin));
    return parts;
}

struct Fixture {
    engine::App app;
    engine::App::Scope scope{app};
    // Initialisers run in declaration order, so the GameManager is fetched while this device's
    // scope is already open.
    GameManager& gm = GameManager::Instance();
    Fixture() { app.console().printLevel = engine::LogLevel::Error; }
};

TEST(BotMoves, HundredValuesAndDelaysInRange) {
    struct Range {
        float turn, low, high;
    };
    // The range does not scale with the turn: half of 20 gives 1.25 to 1.5, not 1.0 to 1.25.
    for (const Range r : {Range{20, 2.0f, 2.5f}, Range{10, 1.25f, 1.5f}}) {
        SCOPED_TRACE(r.turn);
        Fixture f;
        // A fixed seed repeats the same draw on each run, so the count of each face below cannot
        // fail by chance.
        engine::Random random(99);
        const std::string text = generateBotMoves(random, r.turn);
        const auto halves = split(text, ';');
        ASSERT_EQ(halves.size(), 2u);
        const auto dice = split(halves[0], ',');
        const auto delays = split(halves[1], ',');
        ASSERT_EQ(dice.size(), 100u);
        ASSERT_EQ(delays.size(), 100u);
        // Seven slots let a face be its own index; slot 0 stays unused.
        std::vector<int> seen(7, 0);
        for (const std::string& d : dice) {
            ASSERT_TRUE(std::regex_match(d, std::regex("[1-6]"))) << d;
            ++seen[static_cast<std::size_t>(d[0] - '0')];
        }
        for (int face = 1; face <= 6; ++face) {
            EXPECT_GT(seen[static_cast<std::size_t>(face)], 3) << "every face is drawn";
        }
        for (const std::string& d : delays) {
            // Checked before std::stof, which stops quietly at the first character it cannot read
            // and would accept "2.1x" as 2.1.
            ASSERT_TRUE(std::regex_match(d, std::regex("[0-9]+(\\.[0-9]+)?")))
                << "a dot as separator: " << d;
            const float value = std::stof(d);
            EXPECT_GE(value, r.low);
            EXPECT_LE(value, r.high);
        }
        ASSERT_TRUE(extractBotMoves(text));
        ASSERT_EQ(f.gm.botDiceValues.size(), 100u);
        ASSERT_EQ(f.gm.botDelays.size(), 100u);
        for (std::size_t i = 0; i < 100; ++i) {
            EXPECT_EQ(f.gm.botDiceValues[i], dice[i][0] - '0');
            EXPECT_FLOAT_EQ(f.gm.botDelays[i], std::stof(delays[i]));
        }
    }
}

TEST(BotMoves, MalformedListLeavesTheListsAlone) {
    // Several entries begin with valid values, such as "1;2.0,", so a reader that stored values
    // while still parsing would be caught. 0 and 7 lie just outside the faces of a die.
    for (const char* bad :
         {"", ";", "1,2,3", "1,2;", ";2.0", "1;2.0;3", "1,,2;2.0", "1;2.0,", "x;2.0", "7;2.0",
          "0;2.0", "1;abc", " 1;2.0", "1;2.0 ", "1.5;2.0", "1;-2.0"}) {
        SCOPED_TRACE(bad);
        Fixture f;
        // The two lists start with different lengths and known values, so clearing, appending to
        // or overwriting either one shows.
        f.gm.botDiceValues = {3, 4};
        f.gm.botDelays = {2.25f};
        EXPECT_FALSE(extractBotMoves(bad));
        EXPECT_EQ(f.gm.botDiceValues, (std::vector<int>{3, 4}));
        EXPECT_EQ(f.gm.botDelays, (std::vector<float>{2.25f}));
    }
}

} // namespace
