#pragma once
// The board game as the turn manager drives it: works out the movable pawns after each roll,
// moves when the choice is forced, counts sixes, plays the computer seats from the shared
// pre-drawn lists, and replays the rolls and moves other devices announce.

#include "core/i_mini_game.h"
#include "platform/engine/component.h"
#include "platform/engine/ui/image.h"

#include <array>
#include <cstdint>
#include <vector>

class ITurnManager;
class LudoPawnController;

/// The rules controller.
class LudoGameController : public engine::Component, public IMiniGame {
public:
    static LudoGameController* Instance();

    // Scene-set
    std::vector<engine::GameObject*> dice; // entry 0: the local player's dice
    engine::GameObject* GameGui = nullptr;
    std::array<std::vector<LudoPawnController*>, 4> pawnsByPosition; // Pawns1 .. Pawns4
    engine::Image* BoardImage = nullptr;
    std::vector<engine::Sprite> BoardSprites;
    std::vector<engine::GameObject*> boardDecorations;
    /// The table whose board look shows (the stake last picked); wraps around BoardSprites.
    int boardLook = 0;
    engine::GameObject* gameBoard = nullptr;
    engine::GameObject* gameBoardScaler = nullptr;
    std::array<std::array<engine::Sprite, 6>, 5> diceValueSprites; // diceValueSpritesSet1..5
    /// Faces a skin without its own set shows (dice skin 5).
    std::array<engine::Sprite, 6> extraFaceSet;

    // State
    ITurnManager* gUIController = nullptr;
    int steps = 5;
    bool nextShotPossible = false;
    int SixStepsCount = 0;
    int botCounter = 0;
    std::vector<LudoPawnController*> botPawns;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // IMiniGame
    void setMyTurn() override;
    void setOpponentTurn() override;
    void CheckShot() override {}
    void BotTurn(bool first) override;

    void HighlightPawnsToMove(int player, int rolled);
    void Unhighlight();
    void sendFinishTurnWithDelay();
    void RollDiceWithDelay();

    /// Faces of a dice skin: skins 0-4 their own set, skin 5 the extra set, others none.
    const std::array<engine::Sprite, 6>* diceFaceSet(int skin) const;
    /// Replays a roll or move another device announced; the turn manager hands them over once
    /// this device has reached their turn. Other codes are ignored.
    void onEvent(std::uint8_t code, const std::string* text);

private:
    engine::Routine movePawn(LudoPawnController* pawn, bool delay);
    float botDelay() const;
    int botDiceValue() const;
    std::vector<LudoPawnController*> currentSeatPawns() const;
};
