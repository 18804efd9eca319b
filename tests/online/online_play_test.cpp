// Signed-in devices going from the menu to an online match: the play buttons, the private code,
// cancelling and opponents' profiles, with the real login, menu, matchmaking screen and server
// core on the in-memory network.

#include "core/player_object.h"
#include "match/game_gui_controller.h"
#include "online/matchmaking_rooms.h"
#include "tests/online/forwarding_clients.h"
#include "tests/online/signed_in_device.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace signin_test;

constexpr const char* kScreen = "MatchPlayersCanvas";

/// The real backend client, except that reads of other accounts' profiles are held back while
/// `holding` is set: an opponent's profile that comes late.
class LateProfiles final : public ForwardingBackend {
public:
    using ForwardingBackend::ForwardingBackend;

    bool holding = false;
    std::string ownId;
    /// Sends the held reads on.
    void release() {
        holding = false;
        auto held = std::move(held_);
        held_.clear();
        for (auto& send : held) {
            send();
        }
    }
    std::size_t heldCount() const { return held_.size(); }

    net::BackendRequest getUserData(const std::string& id, DataCallback done,
                                    ErrorCallback failed) override {
        if (!holding || id == ownId) {
            return ForwardingBackend::getUserData(id, std::move(done), std::move(failed));
        }
        auto [handle, ticket] = net::BackendRequest::start();
        held_.push_back([this, id, done = ticket.guard(std::move(done)),
                         failed = ticket.guard(std::move(failed))]() mutable {
            real().getUserData(id, done, failed).detach();
        });
        return std::move(handle);
    }

private:
    std::vector<std::function<void()>> held_;
};

class OnlinePlay : public ::testing::Test {
protected:
    std::filesystem::path folderFor(const std::string& name) {
        std::filesystem::path path = folder.path() / name;
        std::filesystem::create_directories(path);
        return path;
    }
    /// Signs the device in as a guest and waits for its menu.
    void signIn(Device& device) {
        ASSERT_TRUE(device.runUntil([&] { return device.shown("LoginCanvas"); }));
        ASSERT_TRUE(device.tap("LoginCanvas/GuestButton"));
        ASSERT_TRUE(device.runUntil([&] { return device.inMenu(); }));
    }
    /// Runs the devices' frames and the network together until `done` holds.
    bool runAll(const std::vector<Device*>& devices, const std::function<bool()>& done,
                double seconds = 60) {
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            const int seen = world.wakeCount();
            for (Device* d : devices) {
                engine::App::Scope scope(d->app);
                d->app.step(1.0f / 60);
            }
            world.network.advance(16ms);
            // The server's store answers on threads of its own, in real time: give it a moment
            // each frame (bounded), or the virtual clock runs past a profile read's answer.
            world.awaitServer(seen);
            if (done()) {
                return true;
            }
        }
        return done();
    }
    static bool inMatch(Device& d) {
        return d.app.scenes().activeSceneName() == scenes::kGameScene;
    }
    static bool inRoomWith(Device& d, std::size_t players) {
        return d.rooms()->inRoom() && d.rooms()->players().size() == players;
    }
    /// The menu's table button ("TwoPlayers", "FourPlayers", "PrivateTable"), then the table
    /// selector's play button at the first stake.
    static void playTable(Device& d, const std::string& button) {
        ASSERT_TRUE(d.tap("MainMenu/" + button));
        ASSERT_TRUE(d.tap("GameConfigurationScreen/Play"));
    }
    /// Both devices choose a two-seat table and press play; the first one's room is open before
    /// the second one searches, so the first is its master.
    void bothPlayTwoSeats(Device& first, Device& second) {
        playTable(first, "TwoPlayers");
        ASSERT_TRUE(runAll({&first, &second}, [&] { return first.rooms()->inRoom(); }));
        playTable(second, "TwoPlayers");
    }

    World world;
    TempFolder folder;
};

TEST_F(OnlinePlay, TwoDevicesPressPlayAndMeetInOneRoomThenLoadTheMatchOnce) {
    Device a(world, folderFor("a"));
    Device b(world, folderFor("b"));
    signIn(a);
    signIn(b);
    ASSERT_NE(a.playFab().PlayFabId, b.playFab().PlayFabId);
    bothPlayTwoSeats(a, b);
    EXPECT_TRUE(a.shown(kScreen));
    EXPECT_EQ(a.text(std::string(kScreen) + "/RoomIDTextFake"), "2 PLAYERS");

    ASSERT_TRUE(runAll({&a, &b}, [&] { return inRoomWith(a, 2) && inRoomWith(b, 2); }));
    EXPECT_EQ(a.rooms()->roomName(), b.rooms()->roomName());
    // Each sees the other by his profile: name in the place, id in the slot.
    ASSERT_TRUE(runAll({&a, &b}, [&] {
        return a.shown(std::string(kScreen) + "/OppoPlace0/OppoAvatar") &&
               b.shown(std::string(kScreen) + "/OppoPlace0/OppoAvatar");
    }));
    EXPECT_EQ(a.gm().opponentsIDs[0], b.playFab().PlayFabId);
    EXPECT_EQ(b.gm().opponentsIDs[0], a.playFab().PlayFabId);
    EXPECT_EQ(a.text(std::string(kScreen) + "/OppoPlace0/OppoAvatar/Name"), b.gm().nameMy);
    EXPECT_EQ(b.text(std::string(kScreen) + "/OppoPlace0/OppoAvatar/Name"), a.gm().nameMy);
    // One place at a two-seat table.
    EXPECT_FALSE(a.shown(std::string(kScreen) + "/OppoPlace1/Searching"));

    ASSERT_TRUE(runAll({&a, &b}, [&] { return inMatch(a) && inMatch(b); }));
    runAll(
        {&a, &b}, [] { return false; }, 0.5);
    // Both devices seat the same two accounts in the same order.
    std::vector<std::vector<std::string>> seats;
    for (Device* d : {&a, &b}) {
        engine::App::Scope scope(d->app);
        std::vector<std::string> ids;
        for (const auto& seat : GameGUIController::Instance()->playerObjects) {
            ids.push_back(seat->id);
        }
        seats.push_back(ids);
    }
    EXPECT_EQ(seats[0], seats[1]);
    EXPECT_EQ(std::set<std::string>(seats[0].begin(), seats[0].end()),
              (std::set<std::string>{a.playFab().PlayFabId, b.playFab().PlayFabId}));
    const int loadsA = a.app.scenes().loadCount();
    const int loadsB = b.app.scenes().loadCount();
    // The master's start event reaches a device that has started already: no second load.
    runAll(
        {&a, &b}, [] { return false; }, 5);
    EXPECT_EQ(a.app.scenes().loadCount(), loadsA);
    EXPECT_EQ(b.app.scenes().loadCount(), loadsB);
    EXPECT_TRUE(inMatch(a) && inMatch(b));
    EXPECT_FALSE(a.gm().PlayingWithBot);
    // A window steps at once while the device sits in a room: an idle pause as long as the
    // room's short background time-out would drop the player from the match.
    for (Device* d : {&a, &b}) {
        engine::App::Scope scope(d->app);
        EXPECT_EQ(d->app.secondsUntilNextWork(), 0);
    }
}

TEST_F(OnlinePlay, APrivateCodeMadeOnOneDeviceIsJoinedOnTheOther) {
    Device a(world, folderFor("a"));
    Device b(world, folderFor("b"));
    signIn(a);
    signIn(b);
    playTable(a, "PrivateTable");
    const std::string codeText = std::string(kScreen) + "/RoomIDObject/RoomIDText";
    ASSERT_TRUE(runAll({&a, &b}, [&] { return a.rooms()->inRoom(); }));
    const std::string code = a.text(codeText);
    ASSERT_EQ(code.size(), 8u) << code;
    EXPECT_EQ(code, a.rooms()->roomName());
    EXPECT_TRUE(a.shown(std::string(kScreen) + "/OppoPlace0/InviteToJoinButton"));

    // A code that names no table: the dialog says so, nothing opens.
    ASSERT_TRUE(b.tap("MainMenu/PrivateTable"));
    ASSERT_TRUE(b.tap("GameConfigurationScreen/Stakes/JoinByCode"));
    ASSERT_TRUE(b.shown("EnterPrivateCodeDialog"));
    std::string wrong = code;
    wrong[0] = wrong[0] == '9' ? '0' : static_cast<char>(wrong[0] + 1);
    b.type("EnterPrivateCodeDialog/CodeField", wrong);
    ASSERT_TRUE(runAll({&a, &b}, [&] { return !b.rooms()->roomList().empty(); }));
    ASSERT_TRUE(b.tap("EnterPrivateCodeDialog/JoinButton"));
    EXPECT_TRUE(b.shown("EnterPrivateCodeDialog/CodeFailed"));
    EXPECT_FALSE(b.shown(kScreen));

    b.type("EnterPrivateCodeDialog/CodeField", code);
    EXPECT_FALSE(b.shown("EnterPrivateCodeDialog/CodeFailed"));
    ASSERT_TRUE(b.tap("EnterPrivateCodeDialog/JoinButton"));
    EXPECT_FALSE(b.shown("EnterPrivateCodeDialog"));
    EXPECT_TRUE(b.shown(kScreen));
    ASSERT_TRUE(runAll({&a, &b}, [&] {
        return a.shown(std::string(kScreen) + "/OppoPlace0/OppoAvatar") &&
               b.shown(std::string(kScreen) + "/OppoPlace0/OppoAvatar");
    }));
    EXPECT_EQ(b.rooms()->roomName(), code);
    EXPECT_EQ(a.text(std::string(kScreen) + "/OppoPlace0/OppoAvatar/Name"), b.gm().nameMy);
    // A private table waits for its creator, even past the quiet wait of public tables.
    runAll(
        {&a, &b}, [] { return false; }, StaticStrings::WaitTimeUntilStartWithBots + 2);
    EXPECT_FALSE(inMatch(a));
    EXPECT_FALSE(a.gm().PlayingWithBot);
    EXPECT_FALSE(b.shown(std::string(kScreen) + "/StartButtonPrivate")); // only the creator starts
    ASSERT_TRUE(a.tap(std::string(kScreen) + "/StartButtonPrivate"));
    ASSERT_TRUE(runAll({&a, &b}, [&] { return inMatch(a) && inMatch(b); }));
}

TEST_F(OnlinePlay, CancelReturnsToTheMenuOnlyWhileNobodyHasJoined) {
    struct Case {
        const char* what;
        bool opponent;
        bool backInMenu;
    };
    const Case cases[] = {
        {"alone at the table", false, true},
        {"an opponent has joined", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Device a(world, folderFor(std::string("a-") + c.what));
        Device b(world, folderFor(std::string("b-") + c.what));
        signIn(a);
        signIn(b);
        // Four seats: two players still wait for more.
        playTable(a, "FourPlayers");
        ASSERT_TRUE(runAll({&a, &b}, [&] { return a.rooms()->inRoom(); }));
        if (c.opponent) {
            playTable(b, "FourPlayers");
            ASSERT_TRUE(runAll({&a, &b}, [&] { return inRoomWith(a, 2); }));
        }
        ASSERT_TRUE(a.tap(std::string(kScreen) + "/BackButton"));
        // Past the 3-second grace and short of the quiet wait that brings computer players.
        runAll(
            {&a, &b}, [] { return false; }, 3.5);
        EXPECT_EQ(a.shown(kScreen), !c.backInMenu);
        EXPECT_EQ(a.rooms()->inRoom(), !c.backInMenu);
        // The table that goes on is completed with computer players after the quiet wait.
        runAll(
            {&a, &b}, [] { return false; }, StaticStrings::WaitTimeUntilStartWithBots + 8);
        EXPECT_EQ(inMatch(a), !c.backInMenu);
        EXPECT_EQ(a.app.scenes().activeSceneName() == scenes::kMenuScene, c.backInMenu);
        if (c.backInMenu) {
            // Back in the menu the device may idle between frames, as a window does, without
            // losing its connection to the short time-out of the search.
            world.network.advance(std::chrono::seconds(2));
            runAll(
                {&a, &b}, [] { return false; }, 1);
            EXPECT_EQ(a.app.scenes().activeSceneName(), scenes::kMenuScene);
            EXPECT_FALSE(a.logged("Rooms connection lost"));
            // The menu plays again after a cancel.
            playTable(a, "FourPlayers");
            EXPECT_TRUE(runAll({&a, &b}, [&] { return a.rooms()->inRoom(); }));
        }
    }
}

TEST_F(OnlinePlay, AnOpponentsProfileArrivingLateFillsHisPlace) {
    std::shared_ptr<LateProfiles> late;
    Device a(world, folderFor("a"));
    Device b(world, folderFor("b"), {}, [&](std::shared_ptr<net::BackendClient> real) {
        late = std::make_shared<LateProfiles>(std::move(real));
        return late;
    });
    signIn(a);
    signIn(b);
    late->ownId = b.playFab().PlayFabId;
    late->holding = true;
    // b's room: the start waits for b to know a.
    bothPlayTwoSeats(b, a);
    const std::string place = std::string(kScreen) + "/OppoPlace0";
    ASSERT_TRUE(runAll({&a, &b}, [&] { return inRoomWith(b, 2) && late->heldCount() > 0; }));
    runAll(
        {&a, &b}, [] { return false; }, 1);
    // Seated but not yet known: the place still searches and nobody starts.
    EXPECT_EQ(b.gm().opponentsIDs[0], a.playFab().PlayFabId);
    EXPECT_FALSE(b.shown(place + "/OppoAvatar"));
    EXPECT_TRUE(b.shown(place + "/Searching"));
    EXPECT_EQ(b.gm().currentPlayersCount, 1);

    late->release();
    ASSERT_TRUE(runAll({&a, &b}, [&] { return b.shown(place + "/OppoAvatar"); }));
    EXPECT_EQ(b.text(place + "/OppoAvatar/Name"), a.gm().nameMy);
    EXPECT_EQ(b.gm().opponentsNames[0], a.gm().nameMy);
    EXPECT_FALSE(b.shown(place + "/Searching"));
    ASSERT_TRUE(runAll({&a, &b}, [&] { return inMatch(a) && inMatch(b); }));
}

} // namespace
