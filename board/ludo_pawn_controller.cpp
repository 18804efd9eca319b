#include "board/ludo_pawn_controller.h"

#include "board/game_dice_controller.h"
#include "board/i_turn_manager.h"
#include "board/ludo_game_controller.h"
#include "board/ludo_path_object_controller.h"
#include "board/match_transcript.h"
#include "board/room_events.h"
#include "core/game_manager.h"
#include "core/player_object.h"
#include "platform/engine/app.h"
#include "platform/engine/ui/audio_source.h"
#include "platform/engine/ui/button.h"

#include <algorithm>
#include <string>

namespace {
constexpr float kStepScale = 1.2f;
}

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
    if (engine::GameObject* specific = app().find("GameSpecific")) {
        ludoController = specific->getComponent<LudoGameController>();
    }
    button_ = gameObject()->getComponent<engine::Button>();
    audio_ = gameObject()->getComponent<engine::AudioSource>();
    initScale = gameObject()->rect.scale;
    initPosition = gameObject()->rect.position;
    if (button_ != nullptr) {
        button_->interactable = false;
    }
    canMakeJoint = GameManager::Instance().mode == MyGameMode::Master;
}

bool LudoPawnController::CheckIfCanMove(int steps) {
    if (currentPosition < 0) {
        if (steps == 6) {
            Highlight(true);
            return true;
        }
        return false;
    }
    if (pawnInJoint != nullptr) {
        if (steps % 2 != 0) {
            return false;
        }
        steps /= 2;
    }
    const int length = static_cast<int>(path.size());
    const int target = currentPosition + steps;
    if (target < length) {
        const auto& onTarget = path[static_cast<std::size_t>(target)]->pawns;
        if (onTarget.size() == 2 && onTarget[0]->pawnInJoint != nullptr) {
            if (pawnInJoint == nullptr || onTarget[0]->playerIndex == playerIndex) {
                return false;
            }
            Highlight(true); // a pair may land on another seat's pair
            return true;
        }
    }
    for (int i = 1; i <= steps; ++i) {
        const int at = currentPosition + i;
        if (at >= length) {
            continue;
        }
        const auto& onSquare = path[static_cast<std::size_t>(at)]->pawns;
        if (onSquare.size() > 1 && onSquare[0]->pawnInJoint != nullptr) {
            return false; // a pair blocks every pawn
        }
    }
    if (currentPosition == length - 1 || target > length - 1) {
        return false;
    }
    if (target <= length - 7) {
        Highlight(true);
        return true;
    }
    const PlayerObject* own = seat();
    if (!GameManager::Instance().needToKillOpponentToEnterHome ||
        (own != nullptr && own->canEnterHome)) {
        Highlight(true);
        return true;
    }
    return false;
}

int LudoPawnController::GetMoveScore(int steps) const {
    if (currentPosition < 0) {
        return steps == 6 ? 300 : 0;
    }
    GameManager& gm = GameManager::Instance();
    if (gm.mode == MyGameMode::Quick && gm.currentPlayer != nullptr &&
        gm.currentPlayer->canEnterHome) {
        return 500;
    }
    const int s = pawnInJoint != nullptr ? steps / 2 : steps;
    const int target = currentPosition + s;
    const int length = static_cast<int>(path.size());
    if (target == length - 1) {
        return 1000;
    }
    if (target < 0 || target >= length) {
        return 0;
    }
    const LudoPathObjectController* from = path[static_cast<std::size_t>(currentPosition)];
    const LudoPathObjectController* to = path[static_cast<std::size_t>(target)];
    if (!from->isProtectedPlace && to->isProtectedPlace) {
        return 400;
    }
    bool own = false;
    bool other = false;
    for (const LudoPawnController* p : to->pawns) {
        (p->playerIndex == playerIndex ? own : other) = true;
    }
    if (own) {
        return 700;
    }
    if (other) {
        return 500;
    }
    return from->isProtectedPlace ? -100 : 0;
}

void LudoPawnController::Highlight(bool active) {
    const auto& current = GameManager::Instance().currentPlayer;
    const bool show = active && !(current != nullptr && current->isBot);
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
    if (pawnInJoint != nullptr) {
        ludoController->steps /= 2;
    }
    if (announced) {
        gm.diceShot = true;
    }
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
    delayedStep(0, initPosition, path[0]->gameObject()->rect.position, MoveToStartPositionSpeed,
                true, true);
    if (pawnInJoint != nullptr) {
        LudoPawnController* partner = pawnInJoint;
        partner->pawnInJoint = nullptr;
        partner->GoToStartPosition();
        pawnInJoint = nullptr;
    }
}

void LudoPawnController::MoveBySteps(int steps) {
    if (currentPosition < 0 || steps < 1 ||
        currentPosition + steps >= static_cast<int>(path.size())) {
        engine::logWarning("pawn move past the end of its route ignored");
        return;
    }
    if (currentPosition >= 0 && currentPosition < static_cast<int>(path.size())) {
        LudoPathObjectController* square = path[static_cast<std::size_t>(currentPosition)];
        square->RemovePawn(this);
        RepositionPawns(static_cast<int>(square->pawns.size()), currentPosition);
    }
    gameObject()->SetAsLastSibling();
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
            if (last) {
                MoveFinished();
            }
        });
}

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
    const int n = std::min(otherCount, static_cast<int>(square->pawns.size()));
    if (n <= 0) {
        return;
    }
    // Other players' pawns first (latest arrival first), the local player's last, drawn on top.
    std::vector<LudoPawnController*> order;
    const int me = GameManager::Instance().myPlayerIndex;
    for (int i = 0; i < n; ++i) {
        LudoPawnController* p = square->pawns[static_cast<std::size_t>(i)];
        if (p->playerIndex == me) {
            order.push_back(p);
        } else {
            order.insert(order.begin(), p);
        }
    }
    const float step = 20.f / static_cast<float>(n);
    const float f = 1.05f - 0.05f * static_cast<float>(n);
    const engine::Vec2 centre = square->gameObject()->rect.position;
    for (int k = 0; k < n; ++k) {
        LudoPawnController* p = order[static_cast<std::size_t>(k)];
        const float x =
            centre.x + step * (static_cast<float>(k) + 0.5f - static_cast<float>(n) / 2.f);
        p->gameObject()->rect.position = {x, centre.y};
        p->gameObject()->rect.scale = {f * p->initScale.x, f * p->initScale.y};
        p->gameObject()->SetAsLastSibling();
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

void LudoPawnController::MoveFinished() {
    resetScale();
    if (currentPosition < 0 || ludoController == nullptr) {
        return;
    }
    GameManager& gm = GameManager::Instance();
    LudoPathObjectController* square = path[static_cast<std::size_t>(currentPosition)];
    square->AddPawn(this);
    // The leading member completes the move for both, except at home: there the pair falls
    // apart and each member counts itself, whichever arrives first.
    if (pawnInJoint != nullptr && !mainInJoint && !isHome()) {
        return;
    }
    bool completed = true;
    // Pawns at home are out of play: a pair arriving there falls apart like on a protected
    // square, so each pawn is counted home on its own and no pair forms there.
    if (square->isProtectedPlace || isHome()) {
        if (pawnInJoint != nullptr) {
            LudoPawnController* partner = pawnInJoint;
            // Whichever member arrives last completes the move, so the turn always goes on.
            const bool partnerArrived = std::find(square->pawns.begin(), square->pawns.end(),
                                                  partner) != square->pawns.end();
            showSingleLook(true);
            partner->showSingleLook(true);
            partner->pawnInJoint = nullptr;
            partner->mainInJoint = false;
            pawnInJoint = nullptr;
            mainInJoint = false;
            completed = partnerArrived;
            match_transcript::add([&] {
                return std::string("pair of seat " + std::to_string(playerIndex) +
                                   " dissolves at " + std::to_string(currentPosition));
            });
        }
    } else {
        for (int i = static_cast<int>(square->pawns.size()) - 2; i >= 0; --i) {
            if (i >= static_cast<int>(square->pawns.size())) {
                continue;
            }
            LudoPawnController* other = square->pawns[static_cast<std::size_t>(i)];
            if (other->playerIndex == playerIndex) {
                // A pawn already in a pair keeps its partner: pairs are two pawns, linked both
                // ways.
                if (canMakeJoint && pawnInJoint == nullptr && other->pawnInJoint == nullptr) {
                    pawnInJoint = other;
                    mainInJoint = true;
                    other->pawnInJoint = this;
                    other->mainInJoint = false;
                    showSingleLook(false);
                    other->showSingleLook(false);
                    match_transcript::add([&] {
                        return std::string("pair of seat " + std::to_string(playerIndex) +
                                           " forms at " + std::to_string(currentPosition));
                    });
                }
                continue;
            }
            int sameSeat = 0;
            for (const LudoPawnController* p : square->pawns) {
                sameSeat += p->playerIndex == other->playerIndex ? 1 : 0;
            }
            if (sameSeat == 1 || canMakeJoint) {
                ludoController->nextShotPossible = true;
                if (PlayerObject* mover = seat()) {
                    mover->canEnterHome = true;
                    if (mover->homeLockObjects != nullptr) {
                        mover->homeLockObjects->SetActive(false);
                    }
                }
                match_transcript::add([&] {
                    return std::string("capture seat " + std::to_string(other->playerIndex) +
                                       " pawn " + std::to_string(other->index) + " by seat " +
                                       std::to_string(playerIndex));
                });
                other->GoToInitPosition(false);
                square->RemovePawn(other);
            }
        }
    }
    if (pawnInJoint == nullptr) {
        RepositionPawns(static_cast<int>(square->pawns.size()), currentPosition);
    }
    const bool home = isHome();
    if (home) {
        playClip(inHomeSound);
    }
    const bool currentIsBot = gm.currentPlayer != nullptr && gm.currentPlayer->isBot;
    if ((myTurn || currentIsBot) && home && gm.currentPlayer != nullptr) {
        PlayerObject& current = *gm.currentPlayer;
        ++current.finishedPawns;
        match_transcript::add([&] {
            return std::string("home seat " + std::to_string(playerIndex) + " pawn " +
                               std::to_string(index) + " (" +
                               std::to_string(current.finishedPawns) + " home)");
        });
        const bool quick = gm.mode == MyGameMode::Quick;
        if ((quick && current.finishedPawns == 1) || (!quick && current.finishedPawns == 4)) {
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
            Invoke("SendFinishTurn", 1.0f, [turns] {
                if (turns != nullptr) {
                    turns->SendFinishTurn();
                }
            });
        }
    } else if (turns != nullptr) {
        turns->restartTimer();
    }
}
