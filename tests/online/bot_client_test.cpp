// Headless bot players on the real login, menu, matchmaking and match scenes, against the
// server core on the in-memory network.

#include "app/bot_client.h"
#include "core/static_strings.h"
#include "tests/online/signed_in_device.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace signin_test;

/// A device with a bot in front of it.
struct BotDevice {
    BotDevice(World& world, const std::filesystem::path& folder, const BotOptions& options)
        : device(world, folder),
          bot(device.app, options, [this](const std::string& line) { lines.push_back(line); }) {}
    bool said(const std::string& start) const {
        for (const std::string& line : lines) {
            if (line.starts_with(start)) {
                return true;
            }
        }
        return false;
    }
    Device device;
    /// The bot takes its steps; otherwise the device runs on alone.
    bool driving = true;
    std::vector<std::string> lines;
    BotClient bot;
};

class BotClients : public ::testing::Test {
protected:
    std::filesystem::path folderFor(const std::string& name) {
        std::filesystem::path path = folder.path() / name;
        std::filesystem::create_directories(path);
        return path;
    }
    /// Runs the devices and their bots together until `done` holds (virtual seconds). A
    /// patient run gives the server's store threads room in every frame, so that its answers
    /// come after as little virtual time as they would on a quiet machine.
    bool runAll(const std::vector<BotDevice*>& bots, const std::function<bool()>& done,
                double seconds, bool patient = false) {
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            const int seen = world.wakeCount();
            for (BotDevice* b : bots) {
                engine::App::Scope scope(b->device.app);
                b->device.app.step(1.0f / 60);
                if (b->driving) {
                    b->bot.afterFrame(b->device.app.preciseTime());
                }
            }
            world.network.advance(16ms);
            if (patient) {
                world.awaitServer(seen);
            } else {
                std::this_thread::yield(); // the server's store answers on threads of its own
            }
            if (done()) {
                return true;
            }
        }
        return done();
    }

    World world;
    TempFolder folder;
};

TEST_F(BotClients, TwoBotsSignInMeetAtATwoSeatTableAndPlayTheMatchToTheMenu) {
    BotOptions options;
    options.seats = 2;
    options.matches = 1;
    options.matchLimitSeconds = 600;
    BotDevice a(world, folderFor("a"), options);
    BotDevice b(world, folderFor("b"), options);
    // The second bot, signed in already, searches once the first one's table is open: they
    // meet, rather than open two tables at the same moment or let the first one's quiet wait
    // run out while the second one still signs in.
    ASSERT_TRUE(runAll(
        {&b}, [&] { return b.said("signed in"); }, 600, true));
    b.driving = false;
    ASSERT_TRUE(runAll(
        {&a, &b}, [&] { return a.device.rooms()->inRoom(); }, 600, true));
    b.driving = true;
    const std::string table = a.device.rooms()->roomName();
    ASSERT_TRUE(runAll(
        {&a, &b}, [&] { return b.device.rooms()->inRoom(); }, 2, true));
    ASSERT_EQ(b.device.rooms()->roomName(), table);
    // Patient until both matches have started: the profile reads decide who is counted.
    ASSERT_TRUE(runAll(
        {&a, &b}, [&] { return !a.bot.matches().empty() && !b.bot.matches().empty(); }, 60, true));
    ASSERT_TRUE(runAll(
        {&a, &b}, [&] { return a.bot.done() && b.bot.done(); }, 1500));

    for (BotDevice* d : {&a, &b}) {
        ASSERT_TRUE(d->said("signed in: account ")) << d->lines.front();
        ASSERT_EQ(d->bot.matches().size(), 1u);
        EXPECT_TRUE(d->said("match 1 started: 2 seats: "));
        // The device played its seat beyond the first turns, and left to the menu.
        EXPECT_GT(d->bot.matches()[0].turns, 4);
        EXPECT_EQ(d->device.app.scenes().activeSceneName(), scenes::kMenuScene);
    }
    // Both devices seated the same two accounts in the same order: no computer player.
    const std::vector<std::string>& seats = a.bot.matches()[0].seats;
    EXPECT_EQ(seats, b.bot.matches()[0].seats);
    EXPECT_EQ(std::set<std::string>(seats.begin(), seats.end()),
              (std::set<std::string>{a.device.playFab().PlayFabId, b.device.playFab().PlayFabId}));
    // Both saw the result window with the same placements, and the stake and the prize reached
    // each profile on the server.
    std::set<int> places;
    for (BotDevice* d : {&a, &b}) {
        const BotMatch& match = d->bot.matches()[0];
        EXPECT_TRUE(match.finished)
            << d->lines.back() << " / the other: " << (d == &a ? b : a).lines.back();
        places.insert(match.place);
        const int stake = StaticStrings::bidValues[0];
        const int expected =
            StaticStrings::initCoinsCountGuest + (match.place == 1 ? stake : -stake);
        EXPECT_EQ(match.coinsAfter, expected);
        EXPECT_TRUE(d->device.serverHolds(d->device.playFab().PlayFabId, "Coins",
                                          std::to_string(expected)));
        // Before it is done the bot reads its profile back, behind every write it sent.
        EXPECT_TRUE(d->said("coins on the server " + std::to_string(expected))) << d->lines.back();
    }
    EXPECT_EQ(places, (std::set<int>{1, 2}));
}

TEST_F(BotClients, ABotThatJoinsListedTablesSearchesOnlyOnceAnotherOneIsOpen) {
    BotOptions joining;
    joining.seats = 4;
    joining.joinListedTable = true;
    BotOptions opening;
    opening.seats = 4;
    BotDevice b(world, folderFor("joining"), joining);
    BotDevice a(world, folderFor("opening"), opening);
    // A private table of four is listed too, but no random search can join it.
    BotDevice host(world, folderFor("private"), BotOptions{});
    ASSERT_TRUE(runAll(
        {&host}, [&] { return host.said("signed in"); }, 600, true));
    host.driving = false;
    ASSERT_TRUE(host.device.tap("MainMenu/PrivateTable"));
    ASSERT_TRUE(host.device.tap("GameConfigurationScreen/Play"));
    ASSERT_TRUE(runAll(
        {&host, &b},
        [&] { return host.device.rooms()->inRoom() && b.said("waiting for a listed table"); }, 600,
        true));
    // It waits in the menu, long past the quiet wait of a table.
    runAll(
        {&host, &b}, [] { return false; }, 2 * StaticStrings::WaitTimeUntilStartWithBots, true);
    EXPECT_FALSE(b.said("searching"));
    EXPECT_FALSE(b.device.rooms()->inRoom());
    ASSERT_TRUE(runAll(
        {&host, &a, &b}, [&] { return a.said("table open: "); }, 600, true));
    ASSERT_TRUE(runAll(
        {&host, &a, &b}, [&] { return b.device.rooms()->inRoom(); }, 2, true));
    EXPECT_EQ(b.device.rooms()->roomName(), a.device.rooms()->roomName());
    EXPECT_FALSE(b.said("table open: ")); // it joined, it opened nothing
}

TEST_F(BotClients, ALoneBotsTableFillsWithComputerPlayersAfterTheQuietWait) {
    struct Case {
        int seats;
    };
    for (const Case c : {Case{2}, Case{4}}) {
        SCOPED_TRACE(c.seats);
        BotOptions options;
        options.seats = c.seats;
        options.matchLimitSeconds = 6000;
        BotDevice bot(world, folderFor("lone" + std::to_string(c.seats)), options);
        ASSERT_TRUE(runAll(
            {&bot}, [&] { return bot.bot.done(); }, 7000));
        ASSERT_EQ(bot.bot.matches().size(), 1u);
        const BotMatch& match = bot.bot.matches()[0];
        ASSERT_EQ(static_cast<int>(match.seats.size()), c.seats);
        int computers = 0;
        for (const std::string& id : match.seats) {
            computers += id.find("_BOT") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(computers, c.seats - 1);
        EXPECT_TRUE(match.finished) << bot.lines.back();
        EXPECT_GE(match.place, 1);
    }
}

} // namespace
