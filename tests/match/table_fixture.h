#pragma once
// A practice match on the real "GameScene", stopped on the local player's first roll, with
// helpers that put pawns on squares the way the game does and run the clock until they rest.

#include "board/game_dice_controller.h"
#include "board/ludo_path_object_controller.h"
#include "match/match_screen_buttons.h"
#include "match/player_avatar_controller.h"
#include "match_fixture.h"
#include "plain_board.h"
#include "platform/engine/ui/button.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

/// What to change in the game state between preparing the match and loading its scene.
using BeforeLoad = std::function<void(GameManager&)>;

/// A device with a started practice match.
struct Table : Device {
    /// Seats the local player at index 0 (its id sorts first) and gives it the first turn
    /// unless `before` says otherwise; runs until that first turn has begun.
    Table(int seats, MyGameMode mode, const BeforeLoad& before = {}, std::uint64_t seed = 5)
        : Device(seed) {
        scenes::startLocalMatch(app, {seats, mode, false});
        gm().firstPlayerInGame = 0;
        if (before) {
            before(gm());
        }
        const bool started = runUntil(
            [this] { return GameGUIController::Instance() != nullptr && gui().AllPlayersReady; },
            5);
        EXPECT_TRUE(started);
    }

    /// Pawn n of display position q.
    LudoPawnController& pawn(int q, int n) {
        return *ludo().pawnsByPosition[static_cast<std::size_t>(q)][static_cast<std::size_t>(n)];
    }
    /// The square at route index `at` of display position q's route.
    LudoPathObjectController& square(int q, int at) {
        return *pawn(q, 0).path[static_cast<std::size_t>(at)];
    }

    /// Stands pawn n of position q on route index `at`, as a finished move leaves it.
    void place(int q, int n, int at) {
        LudoPawnController& p = pawn(q, n);
        p.currentPosition = at;
        p.isOnBoard = true;
        // Every move of a local pawn is the local player's own; others' are replayed or computed.
        p.myTurn = p.playerIndex == gm().myPlayerIndex;
        LudoPathObjectController& s = square(q, at);
        s.AddPawn(&p);
        p.RepositionPawns(static_cast<int>(s.pawns.size()), at);
    }
    /// Makes pawns a (leading) and b of position q, standing on one square, a blockade pair.
    void pair(int q, int a, int b) {
        LudoPawnController& lead = pawn(q, a);
        LudoPawnController& other = pawn(q, b);
        lead.pawnInJoint = &other;
        lead.mainInJoint = true;
        other.pawnInJoint = &lead;
        other.mainInJoint = false;
        for (LudoPawnController* p : {&lead, &other}) {
            p->pawnTop->SetActive(false);
            p->pawnTopMultiple->SetActive(true);
        }
    }
    PlayerObject& seatAt(int q) {
        for (const auto& seat : gui().playerObjects) {
            if (seat->dice == gui().PlayersDices[static_cast<std::size_t>(q)]) {
                return *seat;
            }
        }
        throw std::logic_error("no seat at that position");
    }
    GameDiceController& diceAt(int q) {
        return *gui().PlayersDices[static_cast<std::size_t>(q)]->getComponent<GameDiceController>();
    }
    MatchScreenButtons& buttons() {
        return *gui().gameObject()->getComponent<MatchScreenButtons>();
    }
    PlayerAvatarController& panelAt(int q) {
        return *gui().Players[static_cast<std::size_t>(q)]->getComponent<PlayerAvatarController>();
    }

    /// A pawn between the start of a walk and its end (steps scale it up until it rests).
    static bool walking(const LudoPawnController& p) {
        return p.gameObject()->rect.scale.x > p.initScale.x * 1.1f;
    }
    bool anyWalking() {
        for (const auto& group : ludo().pawnsByPosition) {
            for (const LudoPawnController* p : group) {
                if (walking(*p)) {
                    return true;
                }
            }
        }
        return app.tweens().active();
    }
    /// Runs until no pawn walks.
    void rest() {
        EXPECT_TRUE(runUntil([this] { return !anyWalking(); }, 10));
    }
    /// The current seat's dice shows `value`, as after a roll (the animation plays first).
    void roll(int value) {
        GameDiceController& d = *gm().currentPlayer->dice->getComponent<GameDiceController>();
        ludo().nextShotPossible = false;
        d.RollDiceStart(value);
        EXPECT_TRUE(runUntil([&d] { return !d.diceAnim->activeSelf(); }, 5));
    }
};
