// Devices finding each other through the real server core on the in-memory network: match keys,
// full rooms, the quiet wait before computer opponents, private codes and the start.

#include "core/game_manager.h"
#include "online/computer_opponent.h"
#include "online/match_key.h"
#include "online/matchmaking_rooms.h"
#include "online/matchmaking_view.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/net/bindings.h"
#include "server/core/log.h"
#include "server/transport/memory_transport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using std::chrono::milliseconds;

/// Records what the screen was told.
struct ViewRecorder : MatchmakingView {
    // Holds one text line per call, in call order, such as "show 0" or "private 800". Tests match
    // the exact text. Lines are not cleared between steps, so has() also finds a call made much
    // earlier; a test that needs to know how often something happened counts the lines instead.
    std::vector<std::string> lines;
    void showOpponent(int slot) override { lines.push_back("show " + std::to_string(slot)); }
    void clearOpponent(int slot) override { lines.push_back("clear " + std::to_string(slot)); }
    void showRoomCode(const std::string& code) override { lines.push_back("code " + code); }
    void showFailedToJoin() override { lines.push_back("failed"); }
    void closeScreen() override { lines.push_back("closed"); }
    void startPrivateGame(int coins) override {
        lines.push_back("private " + std::to_string(coins));
    }
    bool has(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

/// One device: its App, rooms client and matchmaking component.
struct RoomsDevice {
    // Several devices live in one process, so each gets its own App and passes its own id as
    // device name and login. The initializer list follows the declaration order below: rooms
    // first, then app. The connection is only requested here; it completes when the fixture's
    // run() services the client and advances the network.
    RoomsDevice(net::MemoryNetwork& network, server::MemoryServer& server, const std::string& id,
                uint64_t seed)
        : rooms(net::makeMemoryRoomsClient(network)), app(config(id, seed)) {
        // The component must be created while this device's App is the current one, because the
        // engine's singletons are looked up through the scope.
        engine::App::Scope scope(app);
        rooms->connect({"marbolt-server", id, server.tokenFor(id), "1.4"});
        matchmaking = app.createObject("PlayFab")->addComponent<MatchmakingRooms>(*rooms);
        matchmaking->view = &view;
        // Scene loads are recorded instead of performed, so a test can check both that a match
        // started and that it started once.
        matchmaking->loadScene = [this](const std::string& scene) { loads.push_back(scene); };
    }
    static engine::AppConfig config(const std::string& id, uint64_t seed) {
        engine::AppConfig c;
        c.deviceName = id;
        // Settings stay in memory, so nothing saved by one device or test can reach another.
        c.persistSettings = false;
        c.seed = seed;
        return c;
    }
    // The scope decides whose GameManager Instance() returns. It ends with this call, but the
    // reference still points to this device's object, so a test can read two devices side by side.
    GameManager& gm() {
        engine::App::Scope scope(app);
        return GameManager::Instance();
    }
    /// Chooses a table and starts matchmaking.
    void play(MyGameMode mode, MyGameType type, int stake, int seats) {
        // The table is written to the GameManager before matchmaking is called, since the room
        // calls take no arguments and find the mode, type, stake and seats there. Guests who enter
        // a code do not come through here: they set the type and call JoinByRoomID themselves.
        engine::App::Scope scope(app);
        GameManager& g = GameManager::Instance();
        g.mode = mode;
        g.type = type;
        g.payoutCoins = stake;
        g.requiredPlayers = seats;
        if (type == MyGameType::Private) {
            matchmaking->CreatePrivateRoom();
        } else {
            matchmaking->JoinRoomAndStartGame();
        }
    }

    // The client outlives the App, whose components hold it.
    std::unique_ptr<net::RoomsClient> rooms;
    engine::App app;
    MatchmakingRooms* matchmaking = nullptr;
    ViewRecorder view;
    std::vector<std::string> loads;
};

// Holds one network, one server and any number of devices, all driven by virtual time from run().
// Nothing moves between calls to run(), so a test can act on several devices at the same instant
// and then let the results travel.
class Matchmaking : public ::testing::Test {
protected:
    Matchmaking() : server(network) { server::log::setLevel(server::log::Level::Off); }

    // Connects a device and brings it into the lobby, which takes a second of virtual time for the
    // devices already added as well. The reference stays valid when more devices are added,
    // because the vector holds pointers and not the devices themselves.
    RoomsDevice& add(const std::string& id) {
        // The seed is taken before the new device is appended: the first gets 100, the second 101.
        // Random draws therefore differ between devices but repeat from one test run to the next.
        devices.push_back(std::make_unique<RoomsDevice>(network, server, id, 100 + devices.size()));
        // The connection needs frames and network time to complete before the lobby can be
        // requested, and the second run does the same for the lobby itself.
        run(0.5f);
        devices.back()->rooms->joinLobby();
        run(0.5f);
        return *devices.back();
    }
    /// Runs every device and the network for `seconds` of virtual time; `away` runs no frame
    /// meanwhile (one long frame, or an app in the background).
    void run(float seconds, const RoomsDevice* away = nullptr) {
        constexpr float kStep = 0.02f;
        // In each 20 ms round every device handles its incoming messages, then steps its App, and
        // only then does the network's clock move. One second is about 50 rounds, enough for a
        // request and its answer to cross several times.
        for (float t = 0; t < seconds; t += kStep) {
            for (auto& d : devices) {
                if (d.get() == away) {
                    // The skipped device neither services its client nor steps its App, while the
                    // network's clock still advances below. To the server it looks like a silent
                    // connection.
                    continue;
                }
                engine::App::Scope scope(d->app);
                d->rooms->service();
                d->app.step(kStep);
            }
            network.advance(milliseconds(20));
        }
    }

    // Declaration order matters: the server is built on the network, and the devices, declared
    // last, are destroyed first, while the network their clients use still exists.
    net::MemoryNetwork network;
    server::MemoryServer server;
    std::vector<std::unique_ptr<RoomsDevice>> devices;
};

TEST(MatchKey, NamesModeKindAndStakeWithNothingBetween) {
    EXPECT_EQ(matchKey(MyGameMode::Classic, MyGameType::TwoPlayer, 2500), "ClassicTwoPlayer2500");
    EXPECT_EQ(matchKey(MyGameMode::Master, MyGameType::FourPlayer, 50), "MasterFourPlayer50");
    EXPECT_EQ(matchKey(MyGameMode::Quick, MyGameType::Private, 0), "QuickPrivate0");
}

TEST(MatchKey, PrivateCodesAreEightDigitsThatMayBeginWithZero) {
    engine::Random random(7);
    bool leadingZero = false;
    std::set<std::string> seen;
    // About one code in ten should begin with zero, so 200 draws without one would point to a draw
    // that skips small numbers. The fixed seed makes the outcome repeatable.
    for (int i = 0; i < 200; ++i) {
        const std::string code = drawPrivateRoomCode(random);
        ASSERT_EQ(code.size(), 8u);
        ASSERT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
        leadingZero = leadingZero || code[0] == '0';
        seen.insert(code);
    }
    EXPECT_TRUE(leadingZero);
    // Allows a few repeats, since the draws are independent and nothing promises distinct codes.
    EXPECT_GT(seen.size(), 190u);
}

TEST(OpponentSlots, FirstFreeSlotAndLookup) {
    struct Case {
        std::vector<std::string> ids;
        int firstFree;
    };
    // The third row has a gap: with slots 0 and 2 taken the answer is 1, so the ids are searched
    // and not just counted. A full table gives 0, the same as an empty one, so the result alone
    // does not tell a caller that a slot is free.
    const Case cases[] = {
        {{"", "", ""}, 0},   {{"a", "", ""}, 1},   {{"a", "", "c"}, 1},
        {{"a", "b", ""}, 2}, {{"a", "b", "c"}, 0}, // none free
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstFreeSlot(c.ids), c.firstFree);
    }
    EXPECT_EQ(slotOf({"a", "b", ""}, "b"), 1);
    EXPECT_EQ(slotOf({"a", "b", ""}, "z"), -1);
    EXPECT_EQ(slotOf({"a", "", ""}, ""), -1); // an empty id is no player
}

TEST(ComputerOpponents, IdsFollowTheSlotNamesAndPicturesAreDrawn) {
    engine::Random random(3);
    std::set<int> pictures;
    // Slots cycle through 0, 1 and 2, and 300 draws from five pictures are plenty to see each one
    // that can be chosen.
    for (int i = 0; i < 300; ++i) {
        const ComputerOpponent bot = drawComputerOpponent(i % 3, 5, random);
        EXPECT_EQ(bot.id, "_BOT" + std::to_string(i % 3));
        // "Guest" and six digits make 11 characters. The length is asserted first because the
        // number is then cut out from position 5.
        ASSERT_EQ(bot.name.size(), 11u);
        EXPECT_EQ(bot.name.rfind("Guest", 0), 0u);
        const int number = std::stoi(bot.name.substr(5));
        EXPECT_GE(number, 100000);
        EXPECT_LE(number, 999998);
        pictures.insert(bot.avatarIndex);
        EXPECT_TRUE(isComputerId(bot.id));
    }
    EXPECT_EQ(pictures, (std::set<int>{0, 1, 2, 3})); // the last picture is never chosen
    EXPECT_FALSE(isComputerId("A1B2C3"));
}

TEST_F(Matchmaking, DifferentStakesNeverMeetTheSameStakeDoes) {
    RoomsDevice& a = add("alice");
    RoomsDevice& b = add("bob");
    RoomsDevice& c = add("carol");
    a.play(MyGameMode::Classic, MyGameType::TwoPlayer, 2500, 2);
    run(1);
    b.play(MyGameMode::Classic, MyGameType::TwoPlayer, 5000, 2);
    run(1);
    ASSERT_TRUE(a.rooms->inRoom());
    ASSERT_TRUE(b.rooms->inRoom());
    EXPECT_NE(a.rooms->roomName(), b.rooms->roomName());
    // Carol could now join either waiting room. Only the stake differs between them, so landing
    // with alice shows that the stake is part of the match.
    c.play(MyGameMode::Classic, MyGameType::TwoPlayer, 2500, 2);
    run(1);
    EXPECT_EQ(c.rooms->roomName(), a.rooms->roomName());
    EXPECT_EQ(a.gm().opponentsIDs[0], "carol");
    EXPECT_EQ(c.gm().opponentsIDs[0], "alice");
    // The full room is closed and starts 3 seconds later, once on each device.
    EXPECT_FALSE(a.rooms->roomIsOpen());
    // One second more than the start delay, which leaves time for the start to reach the other
    // device.
    run(4);
    EXPECT_EQ(a.loads, (std::vector<std::string>{"GameScene"}));
    EXPECT_EQ(c.loads, (std::vector<std::string>{"GameScene"}));
    EXPECT_TRUE(b.loads.empty());
    EXPECT_TRUE(a.gm().opponentsIDs[1].empty()); // no computer opponent in a full room
}

TEST_F(Matchmaking, AFifthDeviceCannotJoinAFullFourSeatRoom) {
    const char* names[] = {"p1", "p2", "p3", "p4", "p5"};
    for (const char* name : names) {
        add(name).play(MyGameMode::Quick, MyGameType::FourPlayer, 100, 4);
        run(1);
    }
    const std::string first = devices[0]->rooms->roomName();
    // Rooms fill in order of arrival, so devices 1 to 3 must share the room that device 0 opened.
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(devices[static_cast<std::size_t>(i)]->rooms->roomName(), first);
    }
    EXPECT_NE(devices[4]->rooms->roomName(), first);
    // The count includes the local player: three opponents and the device itself.
    EXPECT_EQ(devices[0]->gm().currentPlayersCount, 4);
}

TEST_F(Matchmaking, QuietWaitRestartsOnAJoinAndBotsTakeOnlyEmptySlots) {
    RoomsDevice& a = add("alice");
    RoomsDevice& b = add("bob");
    a.play(MyGameMode::Classic, MyGameType::FourPlayer, 500, 4);
    run(4); // most of the quiet wait
    b.play(MyGameMode::Classic, MyGameType::FourPlayer, 500, 4);
    // Alice has now waited 8 seconds and bob's join is 4 seconds old. Two seconds later the wait
    // has ended, so the quiet wait lies between 4 and 6 seconds; changing it means adjusting these
    // runs.
    run(4); // would be past the first wait, but bob's join started it again
    EXPECT_FALSE(a.gm().PlayingWithBot);
    EXPECT_TRUE(a.rooms->roomIsOpen());
    run(2);
    EXPECT_TRUE(a.gm().PlayingWithBot);
    EXPECT_FALSE(a.rooms->roomIsOpen());
    run(7); // 3 s before the master adds them, up to 3 s for them to appear
    for (RoomsDevice* d : {&a, &b}) {
        const auto& ids = d->gm().opponentsIDs;
        // The three names are summed because the number of computer opponents is what matters
        // here: four seats less two people leaves two.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), "_BOT0") +
                      std::count(ids.begin(), ids.end(), "_BOT1") +
                      std::count(ids.begin(), ids.end(), "_BOT2"),
                  2);
        EXPECT_EQ(d->gm().currentPlayersCount, 4);
    }
    EXPECT_EQ(a.gm().opponentsIDs[0], "bob");
    EXPECT_EQ(b.gm().opponentsIDs[0], "alice");
    run(4);
    EXPECT_EQ(a.loads.size(), 1u);
    EXPECT_EQ(b.loads.size(), 1u);
    // Both devices must hold the same dice for the computer opponents, or each would play out a
    // different match.
    EXPECT_EQ(a.gm().botDiceValues, b.gm().botDiceValues); // the room's shared list
    EXPECT_EQ(a.gm().botDiceValues.size(), 100u);
}

TEST_F(Matchmaking, APlayerLeavingDuringTheStartDelaySendsTheMasterBackToWaiting) {
    RoomsDevice& a = add("alice");
    RoomsDevice& b = add("bob");
    a.play(MyGameMode::Classic, MyGameType::TwoPlayer, 10, 2);
    run(1);
    b.play(MyGameMode::Classic, MyGameType::TwoPlayer, 10, 2);
    run(1);
    b.rooms->leaveRoom();
    // Bob joined about 3.5 seconds ago, longer than the 3 second start delay, so an empty list of
    // loads means that the pending start was called off and not merely that it is still to come.
    run(2.5f);
    EXPECT_TRUE(a.loads.empty());
    EXPECT_TRUE(a.gm().opponentsIDs[0].empty());
    run(6); // the rest of the start delay and most of the quiet wait
    EXPECT_TRUE(a.gm().opponentsIDs[0].empty());
    run(4); // 3 s before the master adds it, within a second after
    EXPECT_EQ(a.gm().opponentsIDs[0], "_BOT0");
    run(4);
    EXPECT_EQ(a.loads.size(), 1u);
}

TEST_F(Matchmaking, ASlowFrameKeepsTheSeatAndLeavingTheAppDropsIt) {
    struct Case {
        const char* what;
        float away;
        bool dropped;
    };
    const Case cases[] = {
        {"a frame of a slow device, past the short time-out", 1.5f, false},
        {"an app left in the background", 5.f, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter goes up here, before the stakes are computed, so the cases use 71 and 72.
        // Devices of the first case are still in the fixture, and a shared stake could put the
        // second pair into their room.
        const std::string suffix = std::to_string(n++);
        RoomsDevice& a = add("stays" + suffix);
        RoomsDevice& b = add("away" + suffix);
        a.play(MyGameMode::Classic, MyGameType::FourPlayer, 70 + n, 4);
        run(1);
        b.play(MyGameMode::Classic, MyGameType::FourPlayer, 70 + n, 4);
        run(0.5f);
        ASSERT_EQ(b.rooms->roomName(), a.rooms->roomName());
        run(c.away, &b);
        // The returning device needs frames of its own to learn that it was dropped; until then
        // its client could still report the room.
        run(0.5f);
        EXPECT_EQ(b.rooms->inRoom(), !c.dropped);
        EXPECT_EQ(a.rooms->players().size(), c.dropped ? 1u : 2u);
        EXPECT_EQ(a.gm().opponentsIDs[0].empty(), c.dropped);
    }
}

TEST_F(Matchmaking, PrivateRoomsByCode) {
    RoomsDevice& host = add("host");
    RoomsDevice& guest = add("guest");
    RoomsDevice& poor = add("poor");
    host.play(MyGameMode::Classic, MyGameType::Private, 800, 4);
    run(1);
    const std::string code = host.gm().privateRoomID;
    ASSERT_EQ(code.size(), 8u);
    EXPECT_TRUE(host.view.has("code " + code));
    EXPECT_EQ(host.rooms->roomName(), code);

    {
        engine::App::Scope scope(poor.app);
        poor.gm().type = MyGameType::Private;
        // One coin short of the stake of 800. The device is not let in, and its view is told the
        // stake that was asked for.
        poor.matchmaking->JoinByRoomID(code, 799);
    }
    run(1);
    EXPECT_FALSE(poor.rooms->inRoom());
    EXPECT_TRUE(poor.view.has("private 800"));

    {
        engine::App::Scope scope(guest.app);
        guest.gm().type = MyGameType::Private;
        // An unknown code is answered at once: "failed" is checked below before any network time
        // passes. The failure does not block the next attempt, where exactly 800 coins are enough.
        guest.matchmaking->JoinByRoomID("12345678", 10000);
        guest.matchmaking->JoinByRoomID(code, 800);
    }
    EXPECT_TRUE(guest.view.has("failed"));
    run(1);
    EXPECT_EQ(guest.rooms->roomName(), code);
    EXPECT_EQ(host.gm().opponentsIDs[0], "guest");

    // No computer opponents in a private room, however long it waits.
    run(10);
    EXPECT_FALSE(host.gm().PlayingWithBot);
    // The creator starts with fewer players than seats.
    {
        engine::App::Scope scope(host.app);
        host.matchmaking->StartGame();
    }
    run(4);
    EXPECT_EQ(host.loads.size(), 1u);
    EXPECT_EQ(guest.loads.size(), 1u);
}

TEST_F(Matchmaking, ARoomWithoutAStakeIsNeverJoinedByCode) {
    RoomsDevice& a = add("alice");
    RoomsDevice& b = add("bob");
    a.play(MyGameMode::Classic, MyGameType::TwoPlayer, 10, 2); // public: no "pc"
    run(1);
    const std::string name = a.rooms->roomName();
    {
        engine::App::Scope scope(b.app);
        b.gm().type = MyGameType::Private;
        // A room without the "pc" property counts as having the highest stake an int can hold,
        // 2147483647, so even a million coins fall short and the view is told that number.
        b.matchmaking->JoinByRoomID(name, 1'000'000);
    }
    run(1);
    EXPECT_FALSE(b.rooms->inRoom());
    EXPECT_TRUE(b.view.has("private 2147483647"));
}

TEST_F(Matchmaking, TheCreatorOfAPrivateRoomLeavingEndsItForTheOthers) {
    RoomsDevice& host = add("host");
    RoomsDevice& guest = add("guest");
    host.play(MyGameMode::Master, MyGameType::Private, 100, 4);
    run(1);
    {
        engine::App::Scope scope(guest.app);
        guest.gm().type = MyGameType::Private;
        guest.matchmaking->JoinByRoomID(host.gm().privateRoomID, 100);
    }
    run(1);
    ASSERT_TRUE(guest.rooms->inRoom());
    // The guest does nothing here. Its client is taken out of the room and its view is told within
    // the next second.
    host.rooms->leaveRoom();
    run(1);
    EXPECT_FALSE(guest.rooms->inRoom());
    EXPECT_TRUE(guest.view.has("failed"));
}

} // namespace

namespace {

TEST_F(Matchmaking, CodesAreComparedAsTextLeadingZeroIncluded) {
    RoomsDevice& host = add("host");
    RoomsDevice& guest = add("guest");
    {
        engine::App::Scope scope(host.app);
        host.gm().type = MyGameType::Private;
        // The room is made directly through the client because a drawn code would seldom begin
        // with zero. "pc" must also be listed for the lobby, since the guest needs the stake
        // before it has joined.
        net::RoomOptions options;
        options.maxPlayers = 4;
        options.customRoomProperties = {{"pc", 300}};
        options.customRoomPropertiesForLobby = {"pc"};
        host.rooms->createRoom(std::string("01234567"), options);
    }
    run(1);
    {
        engine::App::Scope scope(guest.app);
        guest.gm().type = MyGameType::Private;
        guest.matchmaking->JoinByRoomID("1234567", 1000); // the number, not the code
    }
    EXPECT_TRUE(guest.view.has("failed"));
    {
        engine::App::Scope scope(guest.app);
        guest.matchmaking->JoinByRoomID("01234567", 1000);
    }
    run(1);
    EXPECT_EQ(guest.rooms->roomName(), "01234567");
    // The guest's stake was not set by this test; it is taken over from the room on joining.
    EXPECT_EQ(guest.gm().payoutCoins, 300);
}

TEST_F(Matchmaking, ReadyCountsBeforeTheMatchSceneAndStartLoadsOnce) {
    RoomsDevice& a = add("alice");
    RoomsDevice& b = add("bob");
    a.play(MyGameMode::Classic, MyGameType::TwoPlayer, 10, 2);
    run(1);
    b.play(MyGameMode::Classic, MyGameType::TwoPlayer, 10, 2);
    run(1);
    // Compared with a value read beforehand, so the test does not depend on whether the count
    // starts with the local player.
    const int readyBefore = b.gm().readyPlayersCount;
    a.rooms->raiseEvent(static_cast<uint8_t>(EnumPhoton::ReadyToPlay), std::monostate{});
    run(0.5f);
    EXPECT_EQ(b.gm().readyPlayersCount, readyBefore + 1);
    // A start from a device that is not the master is ignored; the master's start loads once,
    // even when a second one comes after it.
    b.rooms->raiseEvent(static_cast<uint8_t>(EnumPhoton::StartGame), std::monostate{});
    run(0.5f);
    EXPECT_TRUE(a.loads.empty());
    run(3);
    ASSERT_EQ(b.loads.size(), 1u);
    a.rooms->raiseEvent(static_cast<uint8_t>(EnumPhoton::StartGame), std::monostate{});
    run(0.5f);
    EXPECT_EQ(a.loads.size(), 1u);
    EXPECT_EQ(b.loads.size(), 1u);
}

} // namespace

namespace {

TEST_F(Matchmaking, CancellingASearchLeavesOnlyWhileNobodyHasJoined) {
    RoomsDevice& a = add("alice");
    RoomsDevice& b = add("bob");
    a.play(MyGameMode::Classic, MyGameType::FourPlayer, 10, 4);
    run(1);
    {
        engine::App::Scope scope(a.app);
        a.matchmaking->cancelMatching();
    }
    run(2);
    EXPECT_TRUE(a.rooms->inRoom()); // the cancellation waits 3 seconds
    run(1.5f);
    EXPECT_FALSE(a.rooms->inRoom());
    EXPECT_TRUE(a.view.has("closed"));

    a.play(MyGameMode::Classic, MyGameType::FourPlayer, 10, 4);
    run(1);
    {
        engine::App::Scope scope(a.app);
        a.matchmaking->cancelMatching();
    }
    // Bob arrives while the cancellation is still pending. The following 4 seconds run past its 3
    // second delay, so alice's staying shows that the room is looked at again when the delay ends.
    b.play(MyGameMode::Classic, MyGameType::FourPlayer, 10, 4);
    run(4);
    EXPECT_TRUE(a.rooms->inRoom());
    EXPECT_EQ(b.rooms->roomName(), a.rooms->roomName());
    // The one "closed" comes from the first half of the test.
    EXPECT_EQ(std::count(a.view.lines.begin(), a.view.lines.end(), "closed"), 1);
}

} // namespace

namespace {

TEST_F(Matchmaking, APlayerWhoLeavesBeforeHisProfileArrivesIsNeverCounted) {
    RoomsDevice& a = add("alice");
    RoomsDevice& b = add("bob");
    std::vector<std::pair<int, std::string>> pending;
    // Takes the place of the profile lookup and only notes the request, so the test decides when
    // the answer arrives. Until PlayerJoined is called with the noted slot and id, the opponent is
    // neither counted nor shown.
    a.matchmaking->readOpponentProfile = [&](int slot, const std::string& id) {
        pending.emplace_back(slot, id);
    };
    a.play(MyGameMode::Classic, MyGameType::FourPlayer, 10, 4);
    run(1);
    EXPECT_LE(a.rooms->backgroundTimeout(), 3.0) << "the short time-out of a search";
    b.play(MyGameMode::Classic, MyGameType::FourPlayer, 10, 4);
    run(1);
    ASSERT_EQ(pending.size(), 1u);
    b.rooms->leaveRoom();
    run(1);
    {
        engine::App::Scope scope(a.app);
        // The answer comes after bob has left. PlayerJoined must drop it, or alice would count a
        // second player and show an empty seat as taken.
        a.matchmaking->PlayerJoined(pending[0].first, pending[0].second);
    }
    EXPECT_EQ(a.gm().currentPlayersCount, 1);
    EXPECT_FALSE(a.view.has("show 0"));
}

TEST_F(Matchmaking, ThePrivateCreatorKeepsTheConnectionWhileSharing) {
    RoomsDevice& host = add("host");
    host.play(MyGameMode::Classic, MyGameType::Private, 10, 4);
    run(1);
    // Five minutes, against at most 3 seconds for a search, so the creator can switch to another
    // app to send the code without losing the room.
    EXPECT_FLOAT_EQ(static_cast<float>(host.rooms->backgroundTimeout()), 300.f);
}

} // namespace
