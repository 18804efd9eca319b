#pragma once
// One pawn: whether it may move a roll, the computer's score for that move, the walk square by
// square, and what happens when it comes to rest (captures, blockade pairs, arriving home, the
// next roll or the end of the turn).

#include "board/board_state.h"
#include "board/move_rules.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"

#include <string>
#include <vector>

class GameDiceController;
class LudoGameController;
class LudoPathObjectController;
class PlayerObject;

namespace engine {
class AudioSource;
class Button;
} // namespace engine

/// The pawn component.
class LudoPawnController : public engine::Component {
public:
    // Scene-set
    int index = 0;
    int playerIndex = 0;
    std::vector<LudoPathObjectController*> path;
    engine::GameObject* highlight = nullptr;
    engine::GameObject* pawnTop = nullptr;
    engine::GameObject* pawnTopMultiple = nullptr;
    std::string killedPawnSound;
    std::string inHomeSound;
    std::vector<std::string> sound;
    engine::GameObject* dice = nullptr;

    // State
    int currentPosition = -1;
    bool isOnBoard = false;
    LudoPawnController* pawnInJoint = nullptr;
    bool mainInJoint = false;
    bool canMakeJoint = false;
    bool myTurn = false;
    /// Between the start of a walk and its arrival, when the square and captures settle.
    bool moving = false;
    float singlePathSpeed = 0.13f;
    float MoveToStartPositionSpeed = 0.25f;
    engine::Vec2 initPosition{};
    engine::Vec2 initScale{1, 1};
    int currentAudioSource = 0;
    GameDiceController* diceController = nullptr;
    LudoGameController* ludoController = nullptr;

    void Start() override;

    bool CheckIfCanMove(int steps);
    int GetMoveScore(int steps) const;
    /// The same, on a board read once for all pawns of a roll.
    bool CheckIfCanMove(int steps, const board::BoardState& state);
    int GetMoveScore(int steps, const board::BoardState& state) const;
    void Highlight(bool active);
    void MakeMove();
    void MakeMovePC();
    void MoveBySteps(int steps);
    void GoToStartPosition();
    void GoToInitPosition(bool callEnd);
    void RepositionPawns(int otherCount, int position);
    void resetScale();
    void UpdatePosition(engine::Vec2 pos);
    void MoveFinished();

    bool isHome() const {
        return !path.empty() && currentPosition == static_cast<int>(path.size()) - 1;
    }
    /// The button that makes the pawn tappable.
    engine::Button* button() const { return button_; }

private:
    void startMove(bool announced);
    void delayedStep(int delayIndex, engine::Vec2 from, engine::Vec2 to, float duration, bool last,
                     bool playSound);
    engine::Routine delayedStepRoutine(int delayIndex, engine::Vec2 from, engine::Vec2 to,
                                       float duration, bool last, bool playSound);
    void walk(engine::Vec2 from, engine::Vec2 to, float duration, bool last);
    void showSingleLook(bool single);
    void playClip(const std::string& clip);
    PlayerObject* seat() const;
    /// The board as it stands, for the rules.
    board::BoardState board() const;
    /// Carries out one consequence of coming to rest on `square`.
    void applyArrivalEffect(const board::Arrival::Effect& effect, LudoPathObjectController& square);

    engine::Button* button_ = nullptr;
    engine::AudioSource* audio_ = nullptr;
};
