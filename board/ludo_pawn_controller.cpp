/*
 * Moves one pawn along its path and settles what the move causes. MakeMove and MakeMovePC both
 * lead to startMove, which queues one delayed coroutine per square; each starts a tween, and the
 * last tween calls MoveFinished. There the pawn joins its square's list, board::arrive works out
 * the consequences on a copy of the board, and these are then carried out on the scene pawns
 * before the turn goes on or ends. currentPosition is an index into path, or -1 in the yard. Pair
 * members point at each other through pawnInJoint, while steps and nextShotPossible live in the
 * shared game controller.
 */
#include "board/ludo_pawn_controller.h"

#include "board/board_snapshot.h"
#include "board/game_dice_controller.h"
#include "board/i_turn_manager.h"
#include "board/ludo_game_controller.h"
#include "board/ludo_path_object_controller.h"
#include "board/move_rules.h"
#include "board/room_events.h"
#include "core/game_manager.h"
#include "core/match_transcript.h"
#include "core/player_object.h"
#include "platform/engine/app.h"
#include "platform/engine/ui/audio_source.h"
#include "platform/engine/ui/button.h"

#include <algorithm>
#include <string>

namespace {

// A walking pawn is drawn at 1.2 times its initial scale until MoveFinished calls resetScale.
constexpr float kStepScale = 1.2f;

ITurnManager* currentTurnManager() {
    LudoGameController* ludo = LudoGameController::Instance();
    return ludo != nullptr ? ludo->gUIController : nullptr;
}

} // namespace

// Returns null when playerIndex has no entry, so callers must check; the player object stays owned
// by the game manager's list.
PlayerObject* LudoPawnController::seat() const {
    auto& seats = GameManager::Instance().playerObjects;
    if (playerIndex < 0 || playerIndex >= static_cast<int>(seats.size())) {
        return nullptr;
    }
    return seats[static_cast<std::size_t>(playerIndex)].get();
}

void LudoPawnController::Start() {
    if (dice != nullptr) {
        diceController = dice->getComponent<GameDiceController>();
    }
    // Without this object ludoController stays null, and MakeMove and MakeMovePC then do nothing.
    if (engine::GameObject* specific = app().find("GameSpecific")) {
        ludoController = specific->getComponent<LudoGameController>();
    }
    button_ = gameObject()->getComponent<engine::Button>();
    audio_ = gameObject()->getComponent<engine::AudioSource>();
    // Must be read before the pawn first moves: the position is the yard spot it returns to when
    // captured, and the scale is the base for every later resize.
    initScale = gameObject()->rect.scale;
    initPosition = gameObject()->rect.position;
    if (button_ != nullptr) {
        button_->interactable = false;
    }
    canMakeJoint = GameManager::Instance().mode == MyGameMode::Master;
}

// Yields an empty board when there is no game controller, which is why callers ask onBoard before
// they consult the rules.
board::BoardState LudoPawnController::board() const {
    const LudoGameController* ludo =
        ludoController != nullptr ? ludoController : LudoGameController::Instance();
    if (ludo == nullptr) {
        return {};
    }
    return board::sceneBoard(*ludo);
}

bool LudoPawnController::CheckIfCanMove(int steps) {
    return CheckIfCanMove(steps, board());
}

// Has a side effect: a pawn that can move is also highlighted. A refusal leaves the highlight as
// it was, so old highlights have to be cleared separately.
bool LudoPawnController::CheckIfCanMove(int steps, const board::BoardState& state) {
    const board::PawnRef me = board::refOf(*this);
    if (!board::onBoard(state, me) || !board::canMove(state, me, steps)) {
        return false;
    }
    Highlight(true);
    return true;
}

int LudoPawnController::GetMoveScore(int steps) const {
    return GetMoveScore(steps, board());
}

// A pawn that is not on the given board scores 0. That is not the lowest score, since leaving a
// protected square for an empty ordinary one gives -100.
int LudoPawnController::GetMoveScore(int steps, const board::BoardState& state) const {
    const board::PawnRef me = board::refOf(*this);
    return board::onBoard(state, me) ? board::moveScore(state, me, steps) : 0;
}

void LudoPawnController::Highlight(bool active) {
    // Turned off for every pawn after each move: only turning on asks whose turn it is.
    bool show = active;
    // During a computer player's turn the pawn is neither lit nor tappable, even if the caller
    // asks for it.
    if (show) {
        const auto& current = GameManager::Instance().currentPlayer;
        show = !(current != nullptr && current->isBot);
    }
    if (button_ != nullptr) {
        button_->interactable = show;
    }
    if (highlight != nullptr) {
        highlight->SetActive(show);
    }
}

void LudoPawnController::MakeMove() {
    if (ludoController == nullptr) {
        return;
    }
    const int turnIndex = ludoController->gUIController != nullptr
                              ? ludoController->gUIController->getCurrentPlayerIndex()
                              : playerIndex;
    // Sent before startMove, because that halves steps for a pair and the message has to carry the
    // full roll. Pawn 2 moved at turn index 1 with a roll of 6 is announced as "2;1;6", even if
    // the pair then walks 3 squares.
    room_events::send(EnumGame::PawnMove, std::to_string(index) + ";" + std::to_string(turnIndex) +
                                              ";" + std::to_string(ludoController->steps));
    startMove(true);
}

void LudoPawnController::MakeMovePC() {
    if (ludoController != nullptr) {
        startMove(false);
    }
}

void LudoPawnController::startMove(bool announced) {
    GameManager& gm = GameManager::Instance();
    // Each member of a pair walks half the roll, so a 4 takes both 2 squares on. canMove refuses
    // odd rolls for pairs, so nothing is lost in the division.
    if (pawnInJoint != nullptr) {
        ludoController->steps /= 2;
    }
    if (announced) {
        gm.diceShot = true;
    }
    // MoveFinished reads this together with diceShot to tell whether this device must carry the
    // turn on after the walk.
    myTurn = announced;
    if (ludoController->gUIController != nullptr) {
        ludoController->gUIController->PauseTimers();
    }
    ludoController->Unhighlight();
    match_transcript::add([&] {
        return std::string("move seat " + std::to_string(playerIndex) + " pawn " +
                           std::to_string(index) + " from " + std::to_string(currentPosition) +
                           " by " + std::to_string(ludoController->steps) +
                           (pawnInJoint != nullptr ? " as pair" : ""));
    });
    // Leaving the yard ignores the number rolled: canMove allows it only on a 6, and the pawn
    // lands on path index 0 instead of walking six squares.
    if (currentPosition < 0) {
        GoToStartPosition();
    } else {
        if (pawnInJoint != nullptr) {
            pawnInJoint->MoveBySteps(ludoController->steps);
        }
        MoveBySteps(ludoController->steps);
    }
    isOnBoard = true;
}

void LudoPawnController::GoToStartPosition() {
    gameObject()->SetAsLastSibling();
    currentPosition = 0;
    moving = true;
    delayedStep(0, initPosition, path[0]->gameObject()->rect.position, MoveToStartPositionSpeed,
                true, true);
    // The partner's link is cleared before the call; otherwise the two pawns would keep calling
    // each other without end.
    if (pawnInJoint != nullptr) {
        LudoPawnController* partner = pawnInJoint;
        partner->pawnInJoint = nullptr;
        partner->GoToStartPosition();
        pawnInJoint = nullptr;
    }
}

void LudoPawnController::MoveBySteps(int steps) {
    // The target must be a valid path index. On a path of 10 squares a pawn at 7 may walk 2,
    // reaching 9, but a walk of 3 is refused.
    if (currentPosition < 0 || steps < 1 ||
        currentPosition + steps >= static_cast<int>(path.size())) {
        engine::logWarning("pawn move past the end of its route ignored");
        return;
    }
    if (currentPosition >= 0 && currentPosition < static_cast<int>(path.size())) {
        LudoPathObjectController* square = path[static_cast<std::size_t>(currentPosition)];
        // The pawn leaves the list first, so the count passed on covers only those staying, who
        // close the gap.
        square->RemovePawn(this);
        RepositionPawns(static_cast<int>(square->pawns.size()), currentPosition);
    }
    gameObject()->SetAsLastSibling();
    moving = true;
    // currentPosition reaches the target at once, while the picture follows later. From 4 with 3
    // steps, the segments 4-5, 5-6 and 6-7 start after 0, 0.13 and 0.26 seconds at the default
    // speed, and only the third is marked last. Until it ends, moving is true and the target
    // square does not list the pawn.
    for (int i = 0; i < steps; ++i) {
        const engine::Vec2 from =
            path[static_cast<std::size_t>(currentPosition)]->gameObject()->rect.position;
        ++currentPosition;
        const engine::Vec2 to =
            path[static_cast<std::size_t>(currentPosition)]->gameObject()->rect.position;
        delayedStep(i, from, to, singlePathSpeed, i == steps - 1, true);
    }
}

void LudoPawnController::delayedStep(int delayIndex, engine::Vec2 from, engine::Vec2 to,
                                     float duration, bool last, bool playSound) {
    gameObject()->rect.scale = {initScale.x * kStepScale, initScale.y * kStepScale};
    StartCoroutine(delayedStepRoutine(delayIndex, from, to, duration, last, playSound));
}

engine::Routine LudoPawnController::delayedStepRoutine(int delayIndex, engine::Vec2 from,
                                                       engine::Vec2 to, float duration, bool last,
                                                       bool playSound) {
    if (delayIndex > 0) {
        co_await engine::WaitForSeconds{singlePathSpeed * static_cast<float>(delayIndex)};
    }
    // The clips take turns: with three of them, a counter of 4 plays index 1. The empty check also
    // keeps the remainder from dividing by zero.
    if (playSound && !sound.empty()) {
        playClip(sound[static_cast<std::size_t>(currentAudioSource) % sound.size()]);
        ++currentAudioSource;
    }
    walk(from, to, duration, last);
}

void LudoPawnController::walk(engine::Vec2 from, engine::Vec2 to, float duration, bool last) {
    app().tweens().start(
        this, 0.f, 1.f, duration,
        [this, from, to](float t) { UpdatePosition(engine::lerp(from, to, t)); },
        [this, last] {
            // Squares passed on the way never reach MoveFinished, so nothing is captured or paired
            // there.
            if (last) {
                MoveFinished();
            }
        });
}

// Position -1 is set before the walk, so the MoveFinished call at its end only resets the moving
// flag and the scale. The square's list is not touched here; the caller removes the pawn.
void LudoPawnController::GoToInitPosition(bool /*callEnd*/) {
    playClip(killedPawnSound);
    gameObject()->SetAsLastSibling();
    isOnBoard = false;
    currentPosition = -1;
    showSingleLook(true);
    walk(gameObject()->rect.position, initPosition, MoveToStartPositionSpeed, true);
    if (pawnInJoint != nullptr) {
        LudoPawnController* partner = pawnInJoint;
        partner->pawnInJoint = nullptr;
        partner->GoToInitPosition(false);
        pawnInJoint = nullptr;
    }
}

void LudoPawnController::showSingleLook(bool single) {
    if (pawnTop != nullptr) {
        pawnTop->SetActive(single);
    }
    if (pawnTopMultiple != nullptr) {
        pawnTopMultiple->SetActive(!single);
    }
}

void LudoPawnController::RepositionPawns(int otherCount, int position) {
    if (otherCount <= 0 || position < 0 || position >= static_cast<int>(path.size())) {
        return;
    }
    LudoPathObjectController* square = path[static_cast<std::size_t>(position)];
    // Limited to the real list size, so the indexing below stays in range whatever count is
    // passed.
    const int n = std::min(otherCount, static_cast<int>(square->pawns.size()));
    if (n <= 0) {
        return;
    }
    // Other players' pawns first (latest arrival first), the local player's last, drawn on top.
    const int me = GameManager::Instance().myPlayerIndex;
    // Pawns share a width of 20 around the centre and shrink as they get more. One pawn sits in
    // the centre at full scale; two stand 5 to the left and right at 0.95; three stand about 6.7
    // apart at 0.9.
    const float step = 20.f / static_cast<float>(n);
    const float f = 1.05f - 0.05f * static_cast<float>(n);
    const engine::Vec2 centre = square->gameObject()->rect.position;
    int k = 0;
    const auto place = [&](LudoPawnController* p) {
        const float x =
            centre.x + step * (static_cast<float>(k) + 0.5f - static_cast<float>(n) / 2.f);
        p->gameObject()->rect.position = {x, centre.y};
        p->gameObject()->rect.scale = {f * p->initScale.x, f * p->initScale.y};
        p->gameObject()->SetAsLastSibling();
        ++k;
    };
    for (int i = n - 1; i >= 0; --i) {
        if (square->pawns[static_cast<std::size_t>(i)]->playerIndex != me) {
            place(square->pawns[static_cast<std::size_t>(i)]);
        }
    }
    for (int i = 0; i < n; ++i) {
        if (square->pawns[static_cast<std::size_t>(i)]->playerIndex == me) {
            place(square->pawns[static_cast<std::size_t>(i)]);
        }
    }
}

void LudoPawnController::resetScale() {
    gameObject()->rect.scale = initScale;
}

void LudoPawnController::UpdatePosition(engine::Vec2 pos) {
    gameObject()->rect.position = pos;
}

void LudoPawnController::playClip(const std::string& clip) {
    if (audio_ != nullptr && !clip.empty()) {
        audio_->PlayOneShot(clip);
    }
}

// Repeats on the scene pawns what board::arrive has already done to the copied board, so both must
// describe the same outcome.
void LudoPawnController::applyArrivalEffect(const board::Arrival::Effect& effect,
                                            LudoPathObjectController& square) {
    // Handled before the search below, because the partner may still be walking and so be absent
    // from the square's list.
    if (effect.kind == board::Arrival::Kind::Dissolve) {
        LudoPawnController* partner = pawnInJoint;
        showSingleLook(true);
        if (partner != nullptr) {
            partner->showSingleLook(true);
            partner->pawnInJoint = nullptr;
            partner->mainInJoint = false;
        }
        pawnInJoint = nullptr;
        mainInJoint = false;
        match_transcript::add([&] {
            return std::string("pair of seat " + std::to_string(playerIndex) + " dissolves at " +
                               std::to_string(currentPosition));
        });
        return;
    }
    LudoPawnController* other = nullptr;
    for (LudoPawnController* p : square.pawns) {
        if (board::refOf(*p) == effect.other) {
            other = p;
            break;
        }
    }
    if (other == nullptr) {
        return;
    }
    if (effect.kind == board::Arrival::Kind::FormPair) {
        // The link must be set on both pawns, and exactly one leads: the newcomer, which will
        // complete later moves for the pair.
        pawnInJoint = other;
        mainInJoint = true;
        other->pawnInJoint = this;
        other->mainInJoint = false;
        showSingleLook(false);
        other->showSingleLook(false);
        match_transcript::add([&] {
            return std::string("pair of seat " + std::to_string(playerIndex) + " forms at " +
                               std::to_string(currentPosition));
        });
        return;
    }
    // A capture earns another roll and opens the home stretch for the capturing seat. MoveFinished
    // tests the flag afterwards, so effects have to be applied before it decides about the turn.
    ludoController->nextShotPossible = true;
    if (PlayerObject* mover = seat()) {
        mover->canEnterHome = true;
        if (mover->homeLockObjects != nullptr) {
            mover->homeLockObjects->SetActive(false);
        }
    }
    match_transcript::add([&] {
        return std::string("capture seat " + std::to_string(other->playerIndex) + " pawn " +
                           std::to_string(other->index) + " by seat " +
                           std::to_string(playerIndex));
    });
    other->GoToInitPosition(false);
    square.RemovePawn(other);
}

void LudoPawnController::MoveFinished() {
    moving = false;
    resetScale();
    // A captured pawn ends here once it is back in the yard, without touching a square or the
    // turn.
    if (currentPosition < 0 || ludoController == nullptr) {
        return;
    }
    GameManager& gm = GameManager::Instance();
    LudoPathObjectController* square = path[static_cast<std::size_t>(currentPosition)];
    // Must come before the board is read: arrive takes the last entry as the newcomer and scans
    // from the one before it. With two pawns already there, the scan starts at index 1.
    square->AddPawn(this);
    board::BoardState state = board();
    const board::PawnRef me = board::refOf(*this);
    if (!board::onBoard(state, me)) {
        return;
    }
    const board::Arrival arrival = board::arrive(state, me);
    // The leading member settles the move for both, so the other stops here.
    if (arrival.leftToLeader) {
        return;
    }
    const bool completed = arrival.completed;
    for (const board::Arrival::Effect& effect : arrival.effects) {
        applyArrivalEffect(effect, *square);
    }
    // Members of a standing pair stay on the square's centre and are not spread out.
    if (pawnInJoint == nullptr) {
        RepositionPawns(static_cast<int>(square->pawns.size()), currentPosition);
    }
    const bool home = isHome();
    if (home) {
        playClip(inHomeSound);
    }
    const bool currentIsBot = gm.currentPlayer != nullptr && gm.currentPlayer->isBot;
    // Counted only for a move made on this device or by a computer player, and credited to the
    // current player.
    if ((myTurn || currentIsBot) && home && gm.currentPlayer != nullptr) {
        PlayerObject& current = *gm.currentPlayer;
        ++current.finishedPawns;
        match_transcript::add([&] {
            return std::string("home seat " + std::to_string(playerIndex) + " pawn " +
                               std::to_string(index) + " (" +
                               std::to_string(current.finishedPawns) + " home)");
        });
        // With a finishCount of 4, the third pawn home earns another roll, while the fourth ends
        // the game and skips the turn handling below.
        if (board::seatHasFinished(state.rules, current.finishedPawns)) {
            if (ludoController->gUIController != nullptr) {
                ludoController->gUIController->FinishedGame();
            }
            return;
        }
        ludoController->nextShotPossible = true;
    }
    ITurnManager* turns = ludoController->gUIController;
    const bool ownMove = (myTurn && gm.diceShot) || currentIsBot;
    if (ownMove && completed) {
        // Another roll re-enables the current player's dice and restarts the timer; otherwise the
        // turn ends after one second. Moves that are not this device's to finish, or a pair still
        // waiting for its second member, only restart the timer.
        if (ludoController->nextShotPossible) {
            if (gm.currentPlayer != nullptr && gm.currentPlayer->dice != nullptr) {
                if (auto* d = gm.currentPlayer->dice->getComponent<GameDiceController>()) {
                    d->EnableShot();
                }
            }
            if (turns != nullptr) {
                turns->restartTimer();
            }
        } else {
            // Looked up when it is due: the turn manager may be gone by then.
            Invoke("SendFinishTurn", 1.0f, [] {
                if (ITurnManager* manager = currentTurnManager()) {
                    manager->SendFinishTurn();
                }
            });
        }
    } else if (turns != nullptr) {
        turns->restartTimer();
    }
}
