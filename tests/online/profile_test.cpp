// The profile as the game keeps it: the reads' answers for missing keys, the bought-item lists,
// the first data, the cache rule of writes, and the opponent profile read, against the real
// server on the in-memory network.

#include "core/my_player_data.h"
#include "core/static_strings.h"
#include "tests/online/signed_in_device.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace signin_test;

// Checks how a player's stored data is built, cached, written and read, first with plain calls on
// MyPlayerData and then with a guest device in the shared World. The Profile fixture signs that
// device in through the login canvas, and the tests then change data through MyPlayerData or
// PlayFabManager. They compare two views: the device's cached values, read through the getters,
// and what serverHolds finds on the server. For opponents, accountWith makes an account with
// chosen keys, readOpponentProfile reads it into a slot of GameManager, and onOpponentJoined
// reports that the slot is filled.
TEST(ProfileData, BoughtItemListsMatchWholePackNumbers) {
    struct Case {
        std::string list;
        int pack;
        bool owned;
    };
    // The quotes around each number are what keep packs apart: '13' contains the digit 1 but not
    // the entry '1', and '31' does not count as 3. The empty list and the word "error" own
    // nothing, not even pack 0.
    for (const Case& c : std::vector<Case>{{";'13'", 1, false},
                                           {";'13'", 13, true},
                                           {";'3';'0'", 0, true},
                                           {";'3';'0'", 3, true},
                                           {";'31'", 3, false},
                                           {"", 0, false},
                                           {"error", 0, false}}) {
        EXPECT_EQ(MyPlayerData::ownsItem(c.list, c.pack), c.owned) << c.list << " " << c.pack;
    }
    // The inner call runs first, so 3 enters the empty list as ;'3' and 0 is appended after it.
    // The nested form shows that a new entry keeps the ones already there.
    EXPECT_EQ(MyPlayerData::withItem(MyPlayerData::withItem("", 3), 0), ";'3';'0'");
}

TEST(ProfileData, FirstDataComesInItsOrderWithTheCoinsOfItsKind) {
    const std::vector<std::string> order = {"TotalEarnings",   "Chats",
                                            "Emoji",           "Coins",
                                            "AvatarIndex",     "GamesPlayed",
                                            "TwoPlayerWins",   "FourPlayerWins",
                                            "TitleFirstLogin", "FortuneWheelLastFreeTime"};
    // The checks after the key comparison go by position: 3 is Coins, 4 is AvatarIndex, 8 is
    // TitleFirstLogin and 9 is FortuneWheelLastFreeTime. A change in the order of the first data
    // therefore means changing these indexes as well.
    for (const bool fb : {false, true}) {
        const auto initial = MyPlayerData::InitialUserData(fb);
        std::vector<std::string> keys;
        for (const auto& [key, value] : initial) {
            keys.push_back(key);
        }
        EXPECT_EQ(keys, order);
        EXPECT_EQ(initial[3].second, std::to_string(fb ? StaticStrings::initCoinsCountFacebook
                                                       : StaticStrings::initCoinsCountGuest));
        EXPECT_EQ(initial[4].second, fb ? "fb" : "0");
        EXPECT_EQ(initial[8].second, "1");
        // The time differs from run to run, so just its length is checked: at least 18 characters.
        EXPECT_GE(initial[9].second.size(), 18u) << "a tick count";
    }
}

class Profile : public ::testing::Test {
protected:
    /// A device signed in as a new guest, in the menu.
    Device& guest() {
        // A second call would destroy the earlier device before building the new one, so
        // references taken from the first call must not be used after it.
        device.emplace(world, folder.path());
        Device& d = *device;
        // EXPECT is used because the ASSERT macros return without a value, which does not compile
        // in a function that returns a reference. A failed sign-in is reported here, but the test
        // goes on.
        EXPECT_TRUE(d.runUntil([&] { return d.shown("LoginCanvas"); }));
        d.tap("LoginCanvas/GuestButton");
        EXPECT_TRUE(d.runUntil([&] { return d.inMenu(); }));
        return d;
    }
    /// An account holding exactly `data`, made by a device of its own; its id.
    std::string accountWith(const net::UserData& data) {
        // The counter gives each account of a test its own custom id, custom-1, custom-2 and so
        // on, so one case's data cannot mix with another's.
        std::string id = makeAccount(world, "custom-" + std::to_string(++made_), data);
        EXPECT_FALSE(id.empty()) << "the account was made";
        return id;
    }

    World world;
    TempFolder folder;
    std::optional<Device> device;

private:
    int made_ = 0;
};

TEST_F(Profile, AKeyWrittenBeforeTheCacheHasItReachesTheServerOnly) {
    Device& d = guest();
    MyPlayerData& data = d.gm().myPlayerData;
    const std::string id = d.playFab().PlayFabId;
    // The test needs a key the cache lacks. If ShopBadge ever joined the first data, the cache
    // rule below would no longer be exercised.
    ASSERT_FALSE(data.value("ShopBadge"));
    // One write carries both kinds of key: Coins is in the cache since the first data, ShopBadge
    // is not. The server gets both, while the cache changes just for Coins.
    data.UpdateUserData({{"ShopBadge", "new"}, {"Coins", "4321"}});
    EXPECT_EQ(data.GetCoins(), 4321) << "a key the cache holds changes at once";
    EXPECT_FALSE(data.value("ShopBadge")) << "a new key waits for the next full read";
    EXPECT_TRUE(d.serverHolds(id, "ShopBadge", "new"));
}

TEST_F(Profile, CountersAndListsBuildOnTheCachedValues) {
    Device& d = guest();
    PlayFabManager& manager = d.playFab();
    MyPlayerData& data = d.gm().myPlayerData;
    const std::string id = manager.PlayFabId;
    // A purchase: the price off, then the pack on; each sees the change before it.
    manager.addCoinsRequest(-(StaticStrings::initCoinsCountGuest + 700));
    manager.updateBoughtChats(13);
    manager.UpdateBoughtEmojis(2);
    manager.ChangeDiceIndexRequest(4);
    manager.ChangePuckIndexRequest(5);
    EXPECT_EQ(data.GetCoins(), -700) << "nothing clamps a balance";
    EXPECT_TRUE(MyPlayerData::ownsItem(data.GetChats(), 13));
    // Pack 13 must not make pack 1 look bought as well.
    EXPECT_FALSE(MyPlayerData::ownsItem(data.GetChats(), 1));
    EXPECT_EQ(data.GetEmoji(), ";'2'");
    EXPECT_EQ(data.GetDiceIndexKey(), 4);
    EXPECT_EQ(data.GetPuckIndexKey(), 5);
    // The same results are looked for on the server, since the checks above see just the cached
    // copy.
    EXPECT_TRUE(d.serverHolds(id, "Coins", "-700"));
    EXPECT_TRUE(d.serverHolds(id, "Chats", ";'13'"));
}

TEST_F(Profile, AMissingFortuneTimeIsWrittenTheFirstTimeItIsAsked) {
    Device& d = guest();
    MyPlayerData& data = d.gm().myPlayerData;
    const std::string stored = data.GetLastFortuneTime();
    EXPECT_EQ(data.GetLastFortuneTime(), stored) << "a stored time is kept";
    // A profile that lost the key.
    data.data->erase(std::string(MyPlayerData::FortuneWheelLastFreeKey));
    const std::string repaired = data.GetLastFortuneTime();
    // These are strings, compared character by character. That agrees with the order in time as
    // long as both have the same number of digits.
    EXPECT_GE(repaired, stored);
    EXPECT_TRUE(d.serverHolds(d.playFab().PlayFabId, "FortuneWheelLastFreeTime", repaired));
}

TEST_F(Profile, TheLoadedProfileSetsTheOwnNameAvatarAndPawn) {
    Device& d = guest();
    GameManager& gm = d.gm();
    EXPECT_EQ(gm.nameMy, gm.myPlayerData.GetPlayerName());
    // The first data of a guest stores avatar index "0", hence the first built-in picture.
    EXPECT_EQ(gm.avatarMy, gm.avatars.at(0));
    EXPECT_EQ(gm.opponentsPawnSpriteIndexMy, 0);
}

TEST_F(Profile, OpponentReadsTakeWhatTheProfileHas) {
    struct Case {
        const char* what;
        net::UserData data;
        bool joined;
        std::string name;
        int avatar;
        int pawn;
        int dice;
        int badge;
    };
    const std::vector<Case> cases = {
        {"no LoggedType", {{"PlayerName", "Ann"}}, false, "", 0, 0, 0, 0},
        {"guest without a name", {{"LoggedType", "Guest"}}, false, "", 0, 0, 0, 0},
        {"guest with skins",
         {{"LoggedType", "Guest"},
          {"PlayerName", "Bob"},
          {"AvatarIndex", "3"},
          {"PuckIndexKey", "2"},
          {"DiceIndexKey", "5"},
          {"SubscriptionStatusKey", "1"}},
         true,
         "Bob",
         3,
         2,
         5,
         1},
        {"social without a name",
         {{"LoggedType", "Facebook"}, {"AvatarIndex", "fb"}},
         true,
         "Guest857643",
         0,
         0,
         0,
         0},
        {"social avatar without an address",
         {{"LoggedType", "Facebook"}, {"PlayerName", "Cy"}, {"AvatarIndex", "fb"}},
         true,
         "Cy",
         0,
         0,
         0,
         0},
    };
    Device& d = guest();
    std::vector<std::pair<int, std::string>> joined;
    // The callback records each report, so the test can check the slot and id and also that there
    // was just one.
    d.playFab().onOpponentJoined = [&](int index, const std::string& id) {
        joined.emplace_back(index, id);
    };
    int slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = accountWith(c.data);
        GameManager& gm = d.gm();
        gm.resetAllData();
        // Slot 1 is reused by all the cases. Without clearing the name, one left by an earlier
        // case could make a failed read look as if it had filled the slot.
        gm.opponentsNames[1] = "";
        gm.opponentsIDs[1] = id; // matchmaking seats the player, then reads his profile
        joined.clear();
        // The wait below also ends on a logged ERROR. A line left by the previous case would end
        // it before this read has answered.
        d.app.console().clear();
        d.playFab().readOpponentProfile(1, id);
        // Either outcome ends the wait, a report or an error, so cases that fail need not run
        // until the time limit.
        d.runUntil([&] { return !joined.empty() || d.logged("ERROR"); });
        if (!c.joined) {
            EXPECT_TRUE(d.logged("ERROR"));
            EXPECT_TRUE(joined.empty());
            EXPECT_EQ(gm.opponentsNames[1], "");
            continue;
        }
        ASSERT_EQ(joined.size(), 1u);
        EXPECT_EQ(joined[0], std::make_pair(1, id));
        EXPECT_EQ(gm.opponentsNames[1], c.name);
        EXPECT_EQ(gm.opponentsAvatars[1], gm.avatars.at(static_cast<std::size_t>(c.avatar)));
        EXPECT_EQ(gm.opponentsPawnSpriteIndex[1], c.pawn);
        EXPECT_EQ(gm.opponentsDiceSpriteIndex[1], c.dice);
        EXPECT_EQ(gm.opponentsSubscribedStatus[1], c.badge);
        ++slot;
    }
    // Three of the five rows join. The count guards against a table in which the joining rows are
    // skipped unnoticed.
    EXPECT_EQ(slot, 3);
}

// The social picture's download has its own tests; a built-in avatar needs none.
TEST_F(Profile, ABuiltInAvatarNextToAnOldPictureAddressCountsAtOnce) {
    Device& d = guest();
    GameManager& gm = d.gm();
    std::vector<std::pair<int, std::string>> joined;
    d.playFab().onOpponentJoined = [&](int index, const std::string& id) {
        joined.emplace_back(index, id);
    };
    const std::string url = "http://play.test/social/picture/7.png";
    // From here on this name means the account's id and hides the fixture's guest(), so the device
    // has to be signed in before this line. The account has both a numbered avatar and a picture
    // address.
    const std::string guest = accountWith({{"LoggedType", "Guest"},
                                           {"PlayerName", "Dee"},
                                           {"AvatarIndex", "3"},
                                           {"PlayerAvatarUrl", url}});
    gm.opponentsIDs[1] = guest;
    d.playFab().readOpponentProfile(1, guest);
    ASSERT_TRUE(d.runUntil([&] { return !joined.empty(); }));
    EXPECT_EQ(joined, (std::vector<std::pair<int, std::string>>{{1, guest}}));
    // The number in AvatarIndex decides, not the stored address.
    EXPECT_EQ(gm.opponentsAvatars[1], gm.avatars.at(3));
}

} // namespace
