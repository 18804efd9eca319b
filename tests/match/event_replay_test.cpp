// Rolls and moves announced by other devices: good ones are replayed, anything malformed or out
// of range is ignored without a trace.

#include "board/room_events.h"
#include "table_fixture.h"

#include <gtest/gtest.h>

namespace {

// One announcement to be ignored. The content is a variant, so an entry can carry the wrong type,
// or nothing, as well as bad text.
struct BadEvent {
    const char* what;
    EnumGame code;
    net::EventContent content;
};

// clang-format off
const std::vector<BadEvent> kBadEvents = {
    {"roll as an integer", EnumGame::DiceRoll, std::int32_t{3}},
    {"roll without content", EnumGame::DiceRoll, std::monostate{}},
    {"roll of 7", EnumGame::DiceRoll, std::string("7;1")},
    {"roll of 0", EnumGame::DiceRoll, std::string("0;1")},
    {"roll without a seat", EnumGame::DiceRoll, std::string("3")},
    {"roll of a seat that is not there", EnumGame::DiceRoll, std::string("3;9")},
    {"roll of a negative seat", EnumGame::DiceRoll, std::string("3;-1")},
    {"roll that is not a number", EnumGame::DiceRoll, std::string("x;1")},
    {"roll with a sign", EnumGame::DiceRoll, std::string("+3;1")},
    {"move with two fields", EnumGame::PawnMove, std::string("0;1")},
    {"move of pawn 4", EnumGame::PawnMove, std::string("4;1;6")},
    {"move of a seat that is not there", EnumGame::PawnMove, std::string("0;7;6")},
    {"move of 7 steps", EnumGame::PawnMove, std::string("0;1;7")},
    {"move with words", EnumGame::PawnMove, std::string("zero;1;6")},
    {"move as an integer", EnumGame::PawnMove, std::int32_t{51}},
};
// clang-format on

TEST(EventReplay, MalformedRollsAndMovesChangeNothing) {
    for (const BadEvent& e : kBadEvents) {
        SCOPED_TRACE(e.what);
        // A new table for each entry, so one event's effect cannot hide or cause another's
        // failure.
        Table t(4, MyGameMode::Classic);
        const int stepsBefore = t.ludo().steps;
        room_events::dispatch(static_cast<std::uint8_t>(e.code), e.content, 2);
        // Time passes before the checks, so a replay that was wrongly started would show.
        t.clock.advance(2);
        EXPECT_EQ(t.ludo().steps, stepsBefore);
        // Seat 0 is left out; the pawns of seats 1 to 3 must still be at -1, and their dice idle.
        for (int q = 1; q < 4; ++q) {
            for (int n = 0; n < 4; ++n) {
                EXPECT_EQ(t.pawn(q, n).currentPosition, -1) << q << "/" << n;
            }
            EXPECT_FALSE(t.gui().PlayersDices[q]->findChild("Anim")->activeSelf())
                << "no roll plays";
        }
    }
}

// The event itself is well formed, unlike those above: pawn 1, a seat on the table, six steps. It
// is refused only for whose seat it names.
TEST(EventReplay, AMoveNamedForAComputerSeatIsIgnored) {
    // Computer seats are played by every device itself: a move in their name is no one's.
    Table t(4, MyGameMode::Classic);
    LudoPawnController& pawn = t.pawn(2, 1);
    // The seat number is read from the pawn, so the event is sure to name that pawn's own seat.
    room_events::dispatch(static_cast<std::uint8_t>(EnumGame::PawnMove),
                          std::string("1;" + std::to_string(pawn.playerIndex) + ";6"), 2);
    t.rest();
    EXPECT_EQ(pawn.currentPosition, -1);
    // The move must not be kept back for a later replay either.
    EXPECT_EQ(t.gui().heldEvents(), 0);
}

} // namespace
