// The matchmaking screen's places and labels as the room side reports players.

#include "core/game_manager.h"
#include "online/matchmaking_screen.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "scenes/matchmaking_scene.h"

#include <gtest/gtest.h>

namespace {

// Builds the real matchmaking screen in an App of its own and checks which parts are visible as
// the table, the arrivals and time change. Tests write the table and the opponents to the
// GameManager first, then call reset(), showOpponent() or clearOpponent(), which read from it. The
// helpers look at the active state of a place's parts. Time moves only through step(), so waits
// are exact and need no real delay.
struct ScreenFixture {
    ScreenFixture() : scope(app) { screen = scenes::buildMatchmakingScreen(app, nullptr); }
    static engine::AppConfig config() {
        engine::AppConfig c;
        c.persistSettings = false;
        return c;
    }
    bool searching(int slot) const { return screen->places[slot].searching->activeSelf(); }
    bool shown(int slot) const { return screen->places[slot].avatar->activeSelf(); }
    bool invite(int slot) const { return screen->places[slot].invite->activeSelf(); }
    bool place(int slot) const { return screen->places[slot].root->activeSelf(); }

    engine::App app{config()};
    // Declared after app, which it needs, and kept for the life of the fixture, so test bodies can
    // call GameManager::Instance() directly.
    engine::App::Scope scope;
    MatchmakingScreen* screen = nullptr;
};

TEST(MatchmakingScreen, PlacesFollowTheTableAndTheArrivals) {
    struct Case {
        MyGameType type;
        int seats;
        const char* label;
        int searchingPlaces;
        int invitePlaces;
        int places; ///< shown at all, frames included
    };
    const Case cases[] = {
        {MyGameType::TwoPlayer, 2, "2 PLAYERS", 1, 0, 1},
        {MyGameType::FourPlayer, 4, "4 PLAYERS", 3, 0, 3},
        {MyGameType::Private, 4, "4 PLAYERS", 0, 3, 3}, // the creator invites instead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seats);
        // A new App for each case gives a new GameManager, so the opponent written below does not
        // carry over into the next table.
        ScreenFixture f;
        GameManager& gm = GameManager::Instance();
        gm.type = c.type;
        gm.requiredPlayers = c.seats;
        f.screen->reset();
        EXPECT_EQ(f.screen->tableLabel->text, c.label);
        int searching = 0;
        int invites = 0;
        int places = 0;
        // All slots are visited, including those the table does not use: with two players one
        // place is shown and the others must stay hidden.
        for (int i = 0; i < MatchmakingScreen::kSlots; ++i) {
            searching += f.searching(i) ? 1 : 0;
            invites += f.invite(i) ? 1 : 0;
            places += f.place(i) ? 1 : 0;
            EXPECT_FALSE(f.shown(i));
        }
        EXPECT_EQ(searching, c.searchingPlaces);
        EXPECT_EQ(invites, c.invitePlaces);
        EXPECT_EQ(places, c.places);
        EXPECT_EQ(f.screen->roomCode->activeSelf(), c.type == MyGameType::Private);

        // Id and name go in before showOpponent(), which gets only the slot number and takes the
        // label from here.
        gm.opponentsIDs[0] = "p";
        gm.opponentsNames[0] = "Pat";
        f.screen->showOpponent(0);
        EXPECT_TRUE(f.shown(0));
        EXPECT_FALSE(f.searching(0));
        EXPECT_FALSE(f.invite(0));
        EXPECT_EQ(f.screen->places[0].name->text, "Pat");
        f.screen->clearOpponent(0);
        EXPECT_FALSE(f.shown(0));
        // A place that empties again in a private room offers the invitation once more.
        EXPECT_EQ(f.invite(0), c.type == MyGameType::Private);
    }
}

TEST(MatchmakingScreen, LongWaitMessageOnlyWhileTheRoomIsShort) {
    ScreenFixture f;
    GameManager& gm = GameManager::Instance();
    gm.type = MyGameType::TwoPlayer;
    gm.requiredPlayers = 2;
    gm.currentPlayersCount = 1;
    f.screen->reset();
    // Shortened after reset(). The steps add up to 1 second, then 2.5, one on each side of the
    // limit.
    f.screen->longWaitSeconds = 2;
    f.app.step(1.f);
    EXPECT_FALSE(f.screen->longWaitMessage->activeSelf());
    f.app.step(1.5f);
    EXPECT_TRUE(f.screen->longWaitMessage->activeSelf());
    gm.currentPlayersCount = 2;
    // The message goes away in this call, without another step, because the count now equals the
    // required two players.
    f.screen->showOpponent(0);
    EXPECT_FALSE(f.screen->longWaitMessage->activeSelf());
}

TEST(PrivateCode, JoinIsUsableFromEightCharacters) {
    // Only the length decides: seven characters are too few, and nine are accepted just like
    // eight.
    for (const auto& [text, complete] :
         std::initializer_list<std::pair<const char*, bool>>{{"", false},
                                                             {"0", false},
                                                             {"1234567", false},
                                                             {"01234567", true},
                                                             {"123456789", true}}) {
        EXPECT_EQ(privateCodeComplete(text), complete) << text;
    }
}

TEST(MatchmakingScreen, KeepsFramesComingOnlyWhileShown) {
    // An idle window steps every 0.2 s, as long as a search's background time-out: without
    // frames of its own the screen would lose the rooms connection while it waits.
    ScreenFixture f;
    GameManager& gm = GameManager::Instance();
    gm.type = MyGameType::FourPlayer;
    f.app.step(0.1f);
    // Measured before the screen is shown and used as the reference at the end, so the test does
    // not rely on a particular idle interval.
    const double idle = f.app.secondsUntilNextWork();
    f.screen->reset();
    f.app.step(0.1f);
    // Zero asks for the next frame at once, which keeps the connection serviced.
    EXPECT_EQ(f.app.secondsUntilNextWork(), 0);
    f.screen->closeScreen();
    f.app.step(0.1f);
    // The searching sound's repeat is gone with the screen; the device idles as before.
    EXPECT_EQ(f.app.secondsUntilNextWork(), idle);
}

} // namespace
