// Placements, prizes, the result window and the tip button, for 2, 3 and 4 seats.

#include "art/sound_keys.h"
#include "board/placements.h"
#include "match/game_finish_window_controller.h"
#include "menu/prefs_keys.h"
#include "menu/sound_controller_main_menu.h"
#include "platform/engine/headless/headless_device.h"
#include "platform/engine/ui/audio_source.h"
#include "platform/engine/ui/text.h"
#include "table_fixture.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kStake = 1000;
// Enough to pay the stake: 50000 - 1000 leaves 49000 once a match has begun.
constexpr int kCoins = 50000;
// Display positions run from 0 to 3, so -1 cannot be mistaken for one.
constexpr int kMe = -1; // the local player in a placement order

TEST(Placements, PrizesBySeatCount) {
    struct Row {
        int seats, first, second;
    };
    // For two to four seats the prizes add up to all the stakes paid in: 2 + 0, 2 + 1 and 3 + 1.
    // Seat counts outside that range give the first place one stake back and the second nothing.
    for (const Row r : {Row{1, kStake, 0}, Row{2, 2 * kStake, 0}, Row{3, 2 * kStake, kStake},
                        Row{4, 3 * kStake, kStake}, Row{5, kStake, 0}}) {
        EXPECT_EQ(board::prizesFor(r.seats, kStake), (board::Prizes{r.first, r.second})) << r.seats;
    }
}

// Declared ahead because the next test uses it before its definition.
MyPlayerData::Map profile();

// placementWrite returns the entries to write and leaves the profile it is given alone. The maps
// are compared whole, so an unexpected extra key fails as well as a wrong number.
TEST(Placements, WhatAPlacementWrites) {
    struct Row {
        const char* name;
        int place;
        MyGameType type;
        MyPlayerData::Map write;
    };
    // First place gets 3000 and second 1000. On the profile below, a first place makes 50000 +
    // 3000 = 53000 coins and 100 + 3000 = 3100 earnings; a second place makes 51000 and 1100 and
    // leaves the win counters out. Third place writes nothing at all.
    const board::Prizes prizes{3 * kStake, kStake};
    const std::vector<Row> rows = {
        {"first, two-player table",
         1,
         MyGameType::TwoPlayer,
         {{"Coins", "53000"}, {"TotalEarnings", "3100"}, {"TwoPlayerWins", "2"}}},
        {"first, four-player table",
         1,
         MyGameType::FourPlayer,
         {{"Coins", "53000"}, {"TotalEarnings", "3100"}, {"FourPlayerWins", "3"}}},
        {"first, private table: no win",
         1,
         MyGameType::Private,
         {{"Coins", "53000"}, {"TotalEarnings", "3100"}}},
        {"second", 2, MyGameType::FourPlayer, {{"Coins", "51000"}, {"TotalEarnings", "1100"}}},
        {"third", 3, MyGameType::FourPlayer, {}},
    };
    const MyPlayerData data(profile());
    for (const Row& r : rows) {
        EXPECT_EQ(board::placementWrite(r.place, prizes, r.type, data), r.write) << r.name;
    }
}

MyPlayerData::Map profile() {
    // Profile values are text. The two win counters start at different numbers, 1 and 2, so that a
    // test notices when one is read or raised in place of the other.
    return {{"Coins", std::to_string(kCoins)},
            {"GamesPlayed", "3"},
            {"TotalEarnings", "100"},
            {"TwoPlayerWins", "1"},
            {"FourPlayerWins", "2"}};
}

/// An online-mode match on a device without a room: profile writes happen, events go nowhere.
BeforeLoad onlineMode(int seats) {
    // Table calls this after preparing the match and before its scene loads, so the stake charged
    // at the start already comes from these values. `seats` is captured by value because
    // onlineMode has returned by then.
    return [seats](GameManager& gm) {
        gm.offlineMode = false;
        gm.payoutCoins = kStake;
        gm.myPlayerData = MyPlayerData(profile());
        // Slot 2 is the third opponent. Emptying its id leaves the local player and two opponents,
        // and requiredPlayers has to agree with that number.
        if (seats == 3) {
            gm.opponentsIDs[2].clear();
            gm.requiredPlayers = 3;
        }
    };
}

// One finishing order and what must be seen after it. The result window opens as soon as a single
// seat is left playing, and that seat then gets the last place; until then a placed local player
// sees the tip button instead.
struct PlacementCase {
    const char* name;
    int seats;
    std::vector<int> order;   // display positions placed in turn, kMe for the local player
    int coinsWon;             // beyond the charged stake
    std::string_view winsKey; // win counter that grows, or empty
    bool windowOpens;
    bool tipShown;
    // Placed seats come first, in the order they were placed, then the others in seat order: with
    // four seats and position 3 placed before the local player, the rows are 3, 0, 1, 2.
    std::vector<int> rows; // display positions of the window's rows (when it opens)
    int rowsWithoutPlace;  // trailing rows whose place indicator is hidden
    // Needs both a prize for second place, so more than two seats, and a seat that has already
    // taken that place.
    bool secondPrizeShown;
};

// clang-format off
const std::vector<PlacementCase> kPlacements = {
    {"2 seats, local player first", 2, {kMe}, 2 * kStake, "TwoPlayerWins", true, false, {0, 2}, 0, false},
    {"2 seats, computer first", 2, {2}, 0, "", true, false, {2, 0}, 0, false},
    {"3 seats, local player first", 3, {kMe}, 2 * kStake, "FourPlayerWins", false, true, {0, 1, 2}, 2, false},
    {"3 seats, local player second", 3, {1, kMe}, kStake, "", true, false, {1, 0, 2}, 0, true},
    {"4 seats, local player first", 4, {kMe}, 3 * kStake, "FourPlayerWins", false, true, {0, 1, 2, 3}, 3, false},
    {"4 seats, local player second", 4, {3, kMe}, kStake, "", false, true, {3, 0, 1, 2}, 2, true},
    {"4 seats, local player third", 4, {2, 1, kMe}, 0, "", true, false, {2, 1, 0, 3}, 0, true},
};
// clang-format on

TEST(Placements, OrderPrizesAndResultWindow) {
    for (const PlacementCase& c : kPlacements) {
        SCOPED_TRACE(c.name);
        Table t(c.seats, MyGameMode::Classic, onlineMode(c.seats));
        GameGUIController& gui = t.gui();
        // A reference, so the later checks see the profile as the placements have changed it.
        const MyPlayerData& data = t.gm().myPlayerData;
        ASSERT_EQ(static_cast<int>(gui.playerObjects.size()), c.seats);
        EXPECT_EQ(data.GetCoins(), kCoins - kStake) << "the stake is charged at the start";
        // The game counts as played from its start, 3 + 1, whatever its result.
        EXPECT_EQ(data.GetPlayedGamesCount(), 4);
        EXPECT_EQ(gui.firstPrizeText->text,
                  std::to_string(GameGUIController::prizesFor(c.seats, kStake).first));
        EXPECT_EQ(gui.SecondPrizeObject->activeSelf(), c.seats > 2);

        // The local player's placing goes through FinishedGame, another seat's through
        // SetFinishGame with that seat's id. Both must add to one common order, since places and
        // prizes depend on who came before.
        for (int q : c.order) {
            if (q == kMe) {
                gui.FinishedGame(); // the local player brought the pawns home on its turn
            } else {
                gui.SetFinishGame(t.seatAt(q).id, false);
            }
        }
        // Placement badges and the crown on the panels of the seats placed in turn.
        for (std::size_t p = 0; p < c.order.size(); ++p) {
            PlayerAvatarController& panel = t.panelAt(c.order[p] == kMe ? 0 : c.order[p]);
            EXPECT_TRUE(panel.finished);
            EXPECT_FALSE(panel.Active);
            EXPECT_EQ(panel.Crown->activeSelf(), p == 0);
            EXPECT_TRUE(panel.Position->gameObject()->activeSelf());
            EXPECT_EQ(panel.Position->sprite.key, panel.PositionSprites[p].key);
        }
        EXPECT_TRUE(gui.iFinished);
        // coinsWon is the whole prize, not the net gain: first of four ends with 50000 - 1000 +
        // 3000 = 52000 coins.
        EXPECT_EQ(data.GetCoins(), kCoins - kStake + c.coinsWon);
        // Earnings add up prizes without taking off the stake: first of four has 100 + 3000 =
        // 3100.
        EXPECT_EQ(data.GetTotalEarnings(), 100 + c.coinsWon);
        EXPECT_EQ(data.GetTwoPlayerWins(), 1 + (c.winsKey == "TwoPlayerWins" ? 1 : 0));
        // A win at a table of three counts as a four-player win; there is no counter of its own
        // for it.
        EXPECT_EQ(data.GetFourPlayerWins(), 2 + (c.winsKey == "FourPlayerWins" ? 1 : 0));
        EXPECT_EQ(gui.FinishWindowActive, c.windowOpens);
        EXPECT_EQ(gui.TIPButtonObject->activeSelf(), c.tipShown);

        // Here the match still goes on after the local player's place. The tip button must open
        // and close its panel without bringing up the result window; leaving then opens that
        // window, so the checks below serve both kinds of case.
        if (c.tipShown) {
            auto* tip = gui.TIPButtonObject->getComponent<engine::Button>();
            ASSERT_TRUE(tip->click());
            const engine::GameObject* tipPanel = t.buttons().TIPObject;
            EXPECT_TRUE(tipPanel->activeSelf());
            ASSERT_TRUE(tip->click());
            EXPECT_FALSE(tipPanel->activeSelf());
            EXPECT_FALSE(gui.GameFinishWindow->activeSelf());
            t.buttons().LeaveGame(false); // a placed player's leave button opens the result window
            EXPECT_TRUE(gui.FinishWindowActive);
        }
        auto& window = *gui.GameFinishWindow->getComponent<GameFinishWindowController>();
        ASSERT_TRUE(window.Window->activeSelf());
        // Goes over all four rows, so that those beyond the seat count are checked to be hidden.
        for (std::size_t row = 0; row < 4; ++row) {
            SCOPED_TRACE(row);
            const bool used = row < c.rows.size();
            EXPECT_EQ(window.AvatarsMain[row]->activeSelf(), used);
            if (!used) {
                continue;
            }
            const PlayerObject& seat = t.seatAt(c.rows[row]);
            EXPECT_EQ(window.Names[row]->text, seat.name);
            EXPECT_EQ(window.AvatarsImage[row]->sprite.key, seat.avatar.key);
            EXPECT_EQ(window.Backgrounds[row]->activeSelf(), c.rows[row] == 0)
                << "the local player's row stands out";
            // Written as a sum because the row numbers are unsigned. With four rows and two
            // without a place, row 1 gives 3 < 4 and shows its indicator, row 2 gives 4 and hides
            // it.
            const bool placeShown =
                row + static_cast<std::size_t>(c.rowsWithoutPlace) < c.rows.size();
            EXPECT_EQ(window.placeIndicators[row]->activeSelf(), placeShown);
        }
        EXPECT_EQ(window.PrizeMainObjects[1]->activeSelf(), c.secondPrizeShown);
        // Both texts are filled in even when the second prize is hidden; with two seats the hidden
        // one reads "0".
        const auto [first, second] = GameGUIController::prizesFor(c.seats, kStake);
        EXPECT_EQ(window.prizeText[0]->text, std::to_string(first));
        EXPECT_EQ(window.prizeText[1]->text, std::to_string(second));
    }
}

// The result window sounds its beep once, through the menu's sound controller, at the volume
// the sound switch gives, whether or not the menu was shown before the match.
TEST(Placements, TheResultWindowBeepsThroughTheMenuSoundsAtTheSwitchsVolume) {
    // The stored setting is the reverse of a volume: 0 means sound on, 1 means sound off.
    struct Case {
        const char* what;
        int soundsOff;
        float volume;
    };
    for (const Case c : {Case{"sound on", 0, 1.f}, Case{"sound off", 1, 0.f}}) {
        SCOPED_TRACE(c.what);
        Device device(41);
        prefs::write(device.app.settings(), prefs::kSounds, c.soundsOff);
        // The test taps nothing from here on; the match has to reach its result window by itself
        // within the time limit.
        device.startMatch(2, MyGameMode::Quick, true);
        ASSERT_TRUE(device.runUntil([&] { return device.gui().FinishWindowActive; }, 20000));
        const std::string beep(art::sound::kBeep);
        // The headless audio keeps a list of what was played. Held by reference, it shows sounds
        // added later as well.
        auto& played = device.app.headlessAudio()->played;
        const auto beeps = [&] {
            return std::ranges::count(played, beep, &engine::HeadlessAudio::Played::clip);
        };
        // The beep may come slightly after the window. Once it is heard, the clock runs on for a
        // while so that a second one would be counted too.
        ASSERT_TRUE(device.runUntil([&] { return beeps() > 0; }, 2));
        device.clock.advance(2);
        EXPECT_EQ(beeps(), 1);
        const auto sound = std::ranges::find(played, beep, &engine::HeadlessAudio::Played::clip);
        // With sound off the beep is still played, at volume 0, which is why the count above is 1
        // in both cases.
        EXPECT_EQ(sound->volume, c.volume);
        // The match was started without going through the menu, so the controller has to exist all
        // the same.
        SoundControllerMainMenu* sounds = SoundControllerMainMenu::instance();
        ASSERT_NE(sounds, nullptr);
        EXPECT_EQ(sounds->AudioSource->clip, beep) << "on the controller's first free source";
    }
}

TEST(Placements, PracticeMatchWritesNothingAndShowsNoPrize) {
    for (int seats : {2, 4}) {
        SCOPED_TRACE(seats);
        Device device(31 + static_cast<std::uint64_t>(seats));
        // Set before the match starts, so any charge or count made at the start would show in the
        // comparison at the end.
        device.gm().myPlayerData = MyPlayerData(profile());
        scenes::startLocalMatch(device.app, {seats, MyGameMode::Quick, true});
        EXPECT_EQ(device.gm().payoutCoins, 15000000) << "the stake of a table is left as it is";
        // The wait may begin before the match scene has its controller; testing Instance() first
        // keeps gui() from being used until it is there.
        ASSERT_TRUE(device.runUntil(
            [&] {
                return GameGUIController::Instance() != nullptr && device.gui().FinishWindowActive;
            },
            20000));
        // Compares the whole map: no stake taken, no game counted, no earnings and no win.
        EXPECT_EQ(device.gm().myPlayerData.data, profile())
            << "a practice match writes nothing to the profile";
        auto& window = *device.gui().GameFinishWindow->getComponent<GameFinishWindowController>();
        EXPECT_FALSE(window.PrizeMainObjects[0]->activeSelf());
        EXPECT_FALSE(window.PrizeMainObjects[1]->activeSelf());
        EXPECT_EQ(device.gui().firstPrizeText->text, "0");
    }
}

/// Left and right edge of an object's rectangle in its parent's space (centred anchors).
std::pair<float, float> span(const engine::GameObject& object) {
    const engine::RectTransform& r = object.rect;
    // size.x is the object's real width only while both anchors share one x; on a stretched object
    // the sums below would mean nothing.
    EXPECT_EQ(r.anchorMin.x, r.anchorMax.x) << object.name << " stretches";
    // The pivot says what share of the scaled width lies left of the position. Position 10, pivot
    // 0.5, width 40 and scale 1 give the edges -10 and 30.
    const float left = r.position.x - r.pivot.x * r.size.x * r.scale.x;
    return {left, left + r.size.x * r.scale.x};
}

TEST(Placements, ResultRowsKeepTheNameClearOfThePrize) {
    Table t(4, MyGameMode::Classic, onlineMode(4));
    auto& window = *t.gui().GameFinishWindow->getComponent<GameFinishWindowController>();
    // Only the first two places have a prize, so rows 2 and 3 have no coin to run into.
    for (std::size_t row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const engine::GameObject& prize = *window.PrizeMainObjects[row];
        // Having the row as parent puts the prize's position in the row's space, which the sum for
        // coinLeft relies on.
        ASSERT_EQ(prize.parent(), window.AvatarsMain[row]) << "the prize sits on its place's row";
        const engine::GameObject* coin = prize.findChild("Coin");
        ASSERT_NE(coin, nullptr);
        // The coin's rectangle is in the prize's space, around its centre.
        const float coinLeft = prize.rect.position.x + span(*coin).first;
        const auto [nameLeft, nameRight] = span(*window.Names[row]->gameObject());
        EXPECT_LE(nameRight, coinLeft);
        // Without a least width, a name squeezed to almost nothing would pass the check above.
        EXPECT_GE(nameRight - nameLeft, 200.f) << "room for a guest's name";
    }
}

} // namespace

namespace {

/// Two seats in Master: the computer (display position 2) has both its pairs parked before its
/// locked home, on the square after the local player's last pawn (route index 23), so that pawn
/// cannot pass; the local player's other three pawns are home. With `pairShort` the computer's
/// second pair stands two squares further back and can still move on even rolls.
void parkAgainstPairs(Table& t, bool pairShort) {
    PlayerObject& me = t.seatAt(0);
    // place() moves pawns but leaves the seat's counters alone, so the open home and the three
    // finished pawns are set by hand to match the squares below.
    me.canEnterHome = true;
    me.finishedPawns = 3;
    t.place(0, 0, 23);
    for (int n = 1; n < 4; ++n) {
        t.place(0, n, board::kHomeIndex);
    }
    for (int n = 0; n < 4; ++n) {
        // The two routes are 26 squares apart: the computer's index 50 is the local player's 24,
        // right in front of the pawn on 23. Index 48 is the local player's 22, just behind that
        // pawn.
        t.place(2, n, pairShort && n >= 2 ? 48 : board::kLastCommonIndex);
    }
    // Linked after placing, since pair() joins pawns that already share a square and does not move
    // them.
    t.pair(2, 0, 1);
    t.pair(2, 2, 3);
}

TEST(Placements, ABoardWithNoMoveLeftEndsTheMatchByProgress) {
    // Both boards leave the local player without a move. The second shows that this alone must not
    // end the match while another seat can still go on.
    for (const bool pairShort : {false, true}) {
        SCOPED_TRACE(pairShort ? "looks dead: a pair can still move" : "dead");
        Table t(2, MyGameMode::Master, onlineMode(2));
        GameGUIController& gui = t.gui();
        parkAgainstPairs(t, pairShort);
        t.roll(3); // nothing of the local player can move: the turn passes a second later
        // Waits for whichever comes first, a second turn or the result window, so that a wrong
        // outcome fails in the next check and not by running out of time.
        EXPECT_TRUE(t.runUntil([&] { return gui.turnsStarted > 1 || gui.FinishWindowActive; }, 5));
        EXPECT_EQ(gui.FinishWindowActive, !pairShort);
        if (pairShort) {
            EXPECT_EQ(gui.currentPlayerIndex, 1) << "the computer plays on";
            EXPECT_TRUE(gui.playersFinished.empty());
            continue;
        }
        // The computer's pawns have come 4 x 51 squares, the local player's 3 x 57 + 24.
        ASSERT_EQ(gui.playersFinished.size(), 2u);
        // 4 x 51 = 204 squares against 3 x 57 + 24 = 195: the computer is ahead although three of
        // the local player's pawns are already home.
        EXPECT_EQ(gui.playersFinished[0]->id, t.seatAt(2).id);
        EXPECT_EQ(gui.playersFinished[1]->id, gui.myId);
        EXPECT_TRUE(gui.iFinished);
        EXPECT_EQ(t.panelAt(2).Position->sprite.key, t.panelAt(2).PositionSprites[0].key);
        // The stake stays lost: 50000 - 1000 = 49000.
        EXPECT_EQ(t.gm().myPlayerData.GetCoins(), kCoins - kStake) << "second of two wins nothing";
        EXPECT_EQ(t.gm().myPlayerData.GetTwoPlayerWins(), 1);
        auto& window = *gui.GameFinishWindow->getComponent<GameFinishWindowController>();
        EXPECT_TRUE(window.Window->activeSelf());
        EXPECT_EQ(window.Names[0]->text, t.seatAt(2).name);
        const int turns = gui.turnsStarted;
        // The condition is never true, so this just lets time pass, far longer than the second a
        // turn takes to be handed on.
        t.runUntil([] { return false; }, 30);
        EXPECT_EQ(gui.turnsStarted, turns) << "no turn begins after the end";
    }
}

TEST(Placements, TheLocalPlayerWinsADeadBoardTiedOnProgress) {
    // Quick, two seats: every pawn parked before its locked home; equal progress, seat order.
    Table t(2, MyGameMode::Quick, onlineMode(2));
    // Positions are on each seat's own route, so both stand equally far along: 4 x 51 = 204
    // squares each.
    for (int q : {0, 2}) {
        for (int n = 0; n < 4; ++n) {
            t.place(q, n, board::kLastCommonIndex);
        }
    }
    // No roll can be played with home locked and nothing left of the common track, so this one
    // brings the match to its end.
    t.roll(5);
    ASSERT_TRUE(t.runUntil([&] { return t.gui().FinishWindowActive; }, 5));
    ASSERT_EQ(t.gui().playersFinished.size(), 2u);
    // With equal progress the seat order decides, and the local player has index 0.
    EXPECT_EQ(t.gui().playersFinished[0]->id, t.gui().myId);
    // The whole two-seat prize is paid as for a normal win: 50000 - 1000 + 2000 = 51000 coins, and
    // the win counter goes from 1 to 2.
    EXPECT_EQ(t.gm().myPlayerData.GetCoins(), kCoins - kStake + 2 * kStake);
    EXPECT_EQ(t.gm().myPlayerData.GetTwoPlayerWins(), 2);
}

} // namespace
