/*
 * Runs the rules of a turn: opening the dice, judging a roll, choosing for computer seats and
 * ending the turn. A finished roll enters HighlightPawnsToMove, which counts sixes, takes one
 * board snapshot, asks the pawns of the seat on turn whether they can move, and then moves one,
 * leaves the choice to the player or ends the turn. Computer turns go from BotTurn through the
 * dice and back here to movePawn, with botCounter as their shared place in the prepared delays and
 * dice values. Rolls and moves from other devices enter through onEvent.
 */
#include "board/ludo_game_controller.h"

#include "board/board_snapshot.h"
#include "board/game_dice_controller.h"
#include "board/i_turn_manager.h"
#include "board/ludo_pawn_controller.h"
#include "core/enums.h"
#include "core/game_manager.h"
#include "core/match_transcript.h"
#include "core/player_object.h"
#include "core/text_fields.h"
#include "platform/engine/app.h"

LudoGameController* LudoGameController::Instance() {
    return engine::App::current().instance<LudoGameController>();
}

void LudoGameController::Awake() {
    app().setInstance(this);
    // The dice reach BotTurn through this pointer, so it must be set before the first turn opens.
    GameManager::Instance().miniGame = this;
    if (BoardImage != nullptr && !BoardSprites.empty()) {
        // A negative look counts as 0 and a large one wraps: look 5 with four sprites gives index
        // 1. The decoration at the same index is the one left on.
        const auto index =
            static_cast<std::size_t>(boardLook >= 0 ? boardLook : 0) % BoardSprites.size();
        BoardImage->sprite = BoardSprites[index];
        for (std::size_t i = 0; i < boardDecorations.size(); ++i) {
            boardDecorations[i]->SetActive(i == index);
        }
    }
}

void LudoGameController::Start() {
    if (gameBoard != nullptr && gameBoardScaler != nullptr) {
        const float boardWidth = gameBoard->rectSize().x;
        if (boardWidth > 0) {
            // One factor for both axes keeps the board's proportions: a 1080 wide board in a 540
            // wide area is scaled by 0.5.
            const float s = gameBoardScaler->rectSize().x / boardWidth;
            gameBoard->rect.scale = {s, s};
        }
    }
    if (GameGui != nullptr) {
        gUIController = GameGui->getComponent<ITurnManager>();
    }
}

void LudoGameController::OnDestroy() {
    GameManager& gm = GameManager::Instance();
    // Clears the pointer only while it still names this object, so a controller that registered
    // later is not unhooked.
    if (gm.miniGame == this) {
        gm.miniGame = nullptr;
    }
}

// Skins 0 to 4 come from the array and 5 from its own set. Null for the rest tells the dice to
// keep the face hidden.
const std::array<engine::Sprite, 6>* LudoGameController::diceFaceSet(int skin) const {
    if (skin >= 0 && skin < 5) {
        return &diceValueSprites[static_cast<std::size_t>(skin)];
    }
    if (skin == 5) {
        return &extraFaceSet;
    }
    return nullptr;
}

void LudoGameController::setMyTurn() {
    // The run of sixes belongs to one turn, so it starts again at 0.
    SixStepsCount = 0;
    GameManager::Instance().diceShot = false;
    if (!dice.empty() && dice[0] != nullptr) {
        if (auto* d = dice[0]->getComponent<GameDiceController>()) {
            d->EnableShot();
        }
    }
}

void LudoGameController::setOpponentTurn() {
    SixStepsCount = 0;
    GameManager::Instance().diceShot = false;
    if (!dice.empty() && dice[0] != nullptr) {
        if (auto* d = dice[0]->getComponent<GameDiceController>()) {
            d->DisableShot();
        }
    }
    Unhighlight();
}

// The lists wrap around when a match outlasts them.
float LudoGameController::botDelay() const {
    const auto& delays = GameManager::Instance().botDelays;
    if (delays.empty()) {
        return 2.f;
    }
    // Looks one entry past botCounter and does not advance it; the callers do. With five delays
    // and botCounter at 4, the index is 5 % 5 = 0. The counter must not fall below -1, or the cast
    // would turn it into a huge index.
    return delays[static_cast<std::size_t>(botCounter + 1) % delays.size()];
}

int LudoGameController::botDiceValue() const {
    const GameManager& gm = GameManager::Instance();
    const std::size_t count = gm.botDelays.size();
    if (count == 0 || gm.botDiceValues.empty()) {
        return 1;
    }
    // Indexed with the delays' count, as every device does; values past the dice list wrap too.
    const std::size_t at = static_cast<std::size_t>(botCounter + 1) % count;
    // With five delays, three dice values and botCounter at 3, `at` is 4 and the value read is
    // entry 4 % 3 = 1.
    return gm.botDiceValues[at % gm.botDiceValues.size()];
}

void LudoGameController::BotTurn(bool first) {
    if (first) {
        SixStepsCount = 0;
    }
    Invoke("RollDiceWithDelay", botDelay(), [this] { RollDiceWithDelay(); });
    // The delay is read before this step and the dice value after it, when the delayed call runs.
    // Starting from 2, the wait uses entry 3 and the roll entry 4, before wrapping. Moving this
    // line would change the computer's rolls.
    ++botCounter;
}

void LudoGameController::RollDiceWithDelay() {
    // Looked up when the delay ends, so the roll goes to whoever is on turn at that moment.
    const auto& current = GameManager::Instance().currentPlayer;
    if (current == nullptr || current->dice == nullptr) {
        return;
    }
    if (auto* d = current->dice->getComponent<GameDiceController>()) {
        d->RollDiceBot(botDiceValue());
    }
}

std::vector<LudoPawnController*> LudoGameController::currentSeatPawns() const {
    std::vector<LudoPawnController*> out;
    out.reserve(4);
    const auto& current = GameManager::Instance().currentPlayer;
    if (current == nullptr) {
        return out;
    }
    // Keeps the seat's pawn order, which settles ties between equal scores later.
    for (engine::GameObject* pawn : current->pawns) {
        if (pawn != nullptr) {
            if (auto* p = pawn->getComponent<LudoPawnController>()) {
                out.push_back(p);
            }
        }
    }
    return out;
}

// Decides what a finished roll leads to. The seat comes from the current player, not from the
// first argument.
void LudoGameController::HighlightPawnsToMove(int /*player*/, int rolled) {
    botPawns.clear();
    if (gUIController != nullptr) {
        gUIController->restartTimer();
    }
    steps = rolled;
    const auto& current = GameManager::Instance().currentPlayer;
    const bool bot = current != nullptr && current->isBot;
    if (steps == 6) {
        nextShotPossible = true;
        // The first two sixes in a row grant another roll. The third takes it back and ends the
        // turn after a second, before any pawn is considered.
        if (++SixStepsCount >= 3) {
            match_transcript::add([] { return std::string("third six: the turn ends"); });
            nextShotPossible = false;
            if (GameGui != nullptr) {
                Invoke("sendFinishTurnWithDelay", 1.0f, [this] { sendFinishTurnWithDelay(); });
            }
            return;
        }
    } else {
        SixStepsCount = 0;
        nextShotPossible = false;
    }
    LudoPawnController* lastMovable = nullptr;
    // One snapshot serves all the checks and scores below, so the pawns are compared on the same
    // board.
    const board::BoardState state = board::sceneBoard(*this);
    for (LudoPawnController* pawn : currentSeatPawns()) {
        if (pawn->CheckIfCanMove(steps, state)) {
            botPawns.push_back(pawn);
            lastMovable = pawn;
        }
    }
    const std::size_t movable = botPawns.size();
    // The count is tested first because lastMovable is null when nothing can move. Two movable
    // pawns, the last of them in a pair, are treated as a single forced move.
    const bool pairOnly = movable == 2 && lastMovable->pawnInJoint != nullptr;
    if (!bot) {
        match_transcript::add([&] {
            std::string line = "offered pawns:";
            for (const LudoPawnController* pawn : botPawns) {
                line += " " + std::to_string(pawn->index);
            }
            return line + (movable == 0               ? " none"
                           : movable == 1 || pairOnly ? " (forced)"
                                                      : " (choice)");
        });
    }
    if (pairOnly) {
        // Starts with the member that does not lead, since the leading one completes the pair's
        // move.
        LudoPawnController* mover =
            lastMovable->mainInJoint ? lastMovable->pawnInJoint : lastMovable;
        if (bot) {
            StartCoroutine(movePawn(mover, false));
        } else {
            mover->MakeMove();
        }
    } else if (movable == 1) {
        if (bot) {
            // A forced move has no thinking delay and uses up no entry of the delay list.
            StartCoroutine(movePawn(lastMovable, false));
        } else {
            lastMovable->MakeMove();
        }
    } else if (movable >= 2) {
        // A person gets no automatic move here and the turn waits for their pick.
        if (bot) {
            LudoPawnController* best = botPawns[0];
            int bestScore = best->GetMoveScore(steps, state);
            for (std::size_t i = 1; i < botPawns.size(); ++i) {
                const int score = botPawns[i]->GetMoveScore(steps, state);
                // Strictly greater, so the earlier pawn wins a tie: scores 10, 30, 30 choose the
                // second pawn.
                if (score > bestScore) {
                    best = botPawns[i];
                    bestScore = score;
                }
            }
            StartCoroutine(movePawn(best, true));
        }
    } else if (GameGui != nullptr) {
        // Nothing can move, so the clocks stop for the second that passes before the turn ends.
        if (gUIController != nullptr) {
            gUIController->PauseTimers();
        }
        Invoke("sendFinishTurnWithDelay", 1.0f, [this] { sendFinishTurnWithDelay(); });
    }
}

void LudoGameController::Unhighlight() {
    // Covers the pawns of all four positions, whoever is on turn.
    for (const auto& group : pawnsByPosition) {
        for (LudoPawnController* pawn : group) {
            pawn->Highlight(false);
        }
    }
}

void LudoGameController::sendFinishTurnWithDelay() {
    if (gUIController != nullptr) {
        gUIController->SendFinishTurn();
    }
}

engine::Routine LudoGameController::movePawn(LudoPawnController* pawn, bool delay) {
    if (delay) {
        // The wait uses up a list entry, which shifts the later rolls too. If botCounter is 3
        // here, this waits for entry 4, and the next BotTurn waits for entry 5 and rolls entry 6,
        // before wrapping.
        co_await engine::WaitForSeconds{botDelay()};
        ++botCounter;
    }
    pawn->MakeMovePC();
}

// Replays another device's roll or move. The fields are checked before they index a seat or pawn,
// and a message that fails a check changes nothing.
void LudoGameController::onEvent(std::uint8_t code, const std::string* text) {
    if (code != static_cast<std::uint8_t>(EnumGame::DiceRoll) &&
        code != static_cast<std::uint8_t>(EnumGame::PawnMove)) {
        return;
    }
    if (text == nullptr) {
        return; // wrong kind of content
    }
    GameManager& gm = GameManager::Instance();
    const int seats = static_cast<int>(gm.playerObjects.size());
    if (code == static_cast<std::uint8_t>(EnumGame::DiceRoll)) {
        const auto fields = text_fields::leadingInts(*text, ';', 2);
        if (!fields) {
            return;
        }
        const std::vector<int>& f = *fields;
        if (f[0] < 1 || f[0] > 6 || f[1] < 0 || f[1] >= seats) {
            return;
        }
        const auto& seat = gm.playerObjects[static_cast<std::size_t>(f[1])];
        if (seat->dice == nullptr) {
            return;
        }
        if (gUIController != nullptr) {
            gUIController->PauseTimers();
        }
        steps = f[0];
        if (auto* d = seat->dice->getComponent<GameDiceController>()) {
            // Goes to RollDiceStart rather than RollDice, so the replayed value is kept and not
            // sent out again.
            d->RollDiceStart(f[0]);
        }
        return;
    }
    const auto fields = text_fields::leadingInts(*text, ';', 3);
    if (!fields) {
        return;
    }
    const std::vector<int>& f = *fields;
    // The order is pawn, seat, steps: "2;1;6" moves pawn 2 of seat 1 by six.
    if (f[0] < 0 || f[0] > 3 || f[1] < 0 || f[1] >= seats || f[2] < 1 || f[2] > 6) {
        return;
    }
    const auto& seat = gm.playerObjects[static_cast<std::size_t>(f[1])];
    engine::GameObject* pawnObject = seat->pawns[static_cast<std::size_t>(f[0])];
    if (pawnObject == nullptr) {
        return;
    }
    // MakeMovePC is given no distance, so the received one is stored here first.
    steps = f[2];
    if (auto* pawn = pawnObject->getComponent<LudoPawnController>()) {
        pawn->MakeMovePC();
    }
}
