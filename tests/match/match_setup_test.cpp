// Setting up a practice match: the computer opponents' slots and where every seat sits.

#include "art/sprite_keys.h"
#include "menu/prefs_keys.h"
#include "platform/engine/ui/text.h"
#include "table_fixture.h"

#include <algorithm>
#include <regex>

namespace {

// Looks at the GameManager straight after startLocalMatch, without running the clock. Names,
// avatars and the first player are drawn, so twenty seeds for each seat count test the ranges
// instead of one lucky draw.
TEST(MatchSetUp, ComputerSlotsAreFilledAsOnline) {
    for (int seats : {2, 4}) {
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            Device device(seed);
            scenes::startLocalMatch(device.app, {seats, MyGameMode::Classic, false});
            const GameManager& gm = device.gm();
            EXPECT_TRUE(gm.offlineMode);
            EXPECT_GE(gm.firstPlayerInGame, 0);
            EXPECT_LT(gm.firstPlayerInGame, seats);
            EXPECT_EQ(gm.botDiceValues.size(), 100u);
            EXPECT_EQ(gm.botDelays.size(), 100u);
            for (int slot = 0; slot < GameManager::kOpponentSlots; ++slot) {
                const auto i = static_cast<std::size_t>(slot);
                // The local player takes no slot, so a match fills seats - 1 of them: slot 0 with
                // two seats, slots 0 to 2 with four. The slots after those must keep an empty id.
                if (slot >= seats - 1) {
                    EXPECT_EQ(gm.opponentsIDs[i], "") << "a free slot";
                    continue;
                }
                EXPECT_EQ(gm.opponentsIDs[i], "_BOT" + std::to_string(slot));
                // regex_match has to cover the whole name: "Guest" and six digits without a
                // leading zero. Together with the next check the number lies in 100000 to 999998,
                // the upper bound left out.
                EXPECT_TRUE(
                    std::regex_match(gm.opponentsNames[i], std::regex("Guest[1-9][0-9]{5}")));
                EXPECT_NE(gm.opponentsNames[i], "Guest999999");
                EXPECT_NE(gm.opponentsAvatars[i].key, art::avatarKey(art::kAvatarCount - 1))
                    << "never the last avatar";
                EXPECT_EQ(gm.opponentsPawnSpriteIndex[i], 0);
                EXPECT_EQ(gm.opponentsDiceSpriteIndex[i], 0);
                EXPECT_EQ(gm.opponentsSubscribedStatus[i], 0);
            }
        }
    }
}

TEST(MatchSetUp, SeatsAndDisplayPositions) {
    struct Row {
        int seats;
        std::vector<int> used; // with the opponent of two seats on the diagonal
    };
    for (const Row& r : {Row{2, {0, 2}}, Row{4, {0, 1, 2, 3}}}) {
        SCOPED_TRACE(r.seats);
        Table t(r.seats, MyGameMode::Classic);
        GameGUIController& gui = t.gui();
        EXPECT_EQ(gui.myIndex, 0) << "the local id sorts before the computers' ids";
        for (int q = 0; q < 4; ++q) {
            const bool used = std::find(r.used.begin(), r.used.end(), q) != r.used.end();
            // All four positions exist on the board whatever the seat count; with two seats,
            // positions 1 and 3 must have both their panel and their pawns hidden.
            EXPECT_EQ(gui.Players[static_cast<std::size_t>(q)]->activeSelf(), used) << q;
            EXPECT_EQ(t.pawn(q, 0).gameObject()->activeSelf(), used) << q;
        }
        // Seats in the common order take the used positions from the local seat on.
        for (std::size_t k = 0; k < r.used.size(); ++k) {
            // k is the seat's index in playerObjects, q the display position it is shown at. With
            // two seats, index 1 sits at position 2.
            const PlayerObject& seat = *gui.playerObjects[k];
            const int q = r.used[k];
            // The dice object ties the two numberings together; Table::seatAt finds a seat by this
            // same comparison.
            EXPECT_EQ(seat.dice, gui.PlayersDices[static_cast<std::size_t>(q)]);
            EXPECT_EQ(t.pawn(q, 0).playerIndex, static_cast<int>(k));
            EXPECT_EQ(t.panelAt(q).Name->text, seat.name);
        }
        EXPECT_TRUE(t.diceAt(0).isMyDice);
        EXPECT_EQ(gui.currentPlayerIndex, 0);
    }
}

// The board wears the look of the stake table last picked, as stored on the device.
TEST(MatchSetUp, BoardShowsTheLookOfTheStakeLastPicked) {
    // A stored number past the last table wraps round (count + 1 shows table 1), while a negative
    // one falls back to table 0.
    struct Row {
        int stored;
        int shown;
    };
    for (const Row& r : {Row{0, 0}, Row{5, 5}, Row{art::kTableCount + 1, 1}, Row{-3, 0}}) {
        SCOPED_TRACE(r.stored);
        Device device;
        // Stored before the match starts, so that the scene finds it when the board is dressed.
        prefs::write(device.app.settings(), prefs::kSelectedLounge, r.stored);
        device.startMatch(2, MyGameMode::Classic, false);
        LudoGameController& ludo = device.ludo();
        EXPECT_EQ(ludo.BoardImage->sprite.key, art::boardKey(r.shown));
        // Exactly one decoration may be on; one left over from another table would lie over the
        // board.
        for (int t = 0; t < art::kTableCount; ++t) {
            EXPECT_EQ(ludo.boardDecorations[static_cast<std::size_t>(t)]->activeSelf(),
                      t == r.shown)
                << t;
        }
    }
}

TEST(MatchSetUp, EachSeatsNameStaysInsideItsPanelsFrame) {
    Table t(4, MyGameMode::Classic);
    constexpr float kFrame = 10; // the panel picture's border, drawn inside its rectangle
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        const engine::GameObject& panel = *t.panelAt(q).MainObject->parent();
        const engine::RectTransform& name = t.panelAt(q).Name->gameObject()->rect;
        // The name's rectangle is in the panel's space, around its centre.
        const float halfWidth = panel.rect.size.x / 2 - kFrame;
        const float halfHeight = panel.rect.size.y / 2 - kFrame;
        // Offset plus half the size is the farther edge from the centre, so one comparison covers
        // both sides: a name 120 wide at x = -20 reaches 80.
        EXPECT_LE(std::abs(name.position.x) + name.size.x / 2, halfWidth);
        EXPECT_LE(std::abs(name.position.y) + name.size.y / 2, halfHeight);
    }
}

} // namespace
