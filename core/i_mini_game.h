#pragma once
// How the turn manager drives the board game.

/// The board game as the turn manager sees it.
class IMiniGame {
public:
    virtual ~IMiniGame() = default;
    /// The local player's turn begins.
    virtual void setMyTurn() = 0;
    /// Another seat's turn begins.
    virtual void setOpponentTurn() = 0;
    /// Works out what the roll just made allows.
    virtual void CheckShot() = 0;
    /// Plays a computer seat's roll; `first` is true for the first roll of its turn.
    virtual void BotTurn(bool first) = 0;
};
