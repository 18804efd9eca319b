#pragma once
// What the board needs of the turn manager: the turn clocks, ending a turn, placing the seat on
// turn, and the own-turn sound.

/// Implemented by the match's turn manager; the board reaches it through the rules controller.
class ITurnManager {
public:
    virtual ~ITurnManager() = default;
    virtual void PauseTimers() = 0;
    virtual void restartTimer() = 0;
    virtual void SendFinishTurn() = 0;
    /// The seat on turn has brought home the pawns its placement needs.
    virtual void FinishedGame() = 0;
    virtual int getCurrentPlayerIndex() const = 0;
    virtual void playMyTurnSound() = 0;
};
