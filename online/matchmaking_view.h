#pragma once
// What the room side tells the matchmaking screen while a room fills.

#include <string>

/// The matchmaking screen as the room side sees it; every method has an empty default.
class MatchmakingView {
public:
    virtual ~MatchmakingView() = default;
    /// The opponent in `slot` is known (id, name and picture are in GameManager's slots).
    virtual void showOpponent(int /*slot*/) {}
    /// The opponent in `slot` left; the slot is free again.
    virtual void clearOpponent(int /*slot*/) {}
    /// The private room's code, to read out or share.
    virtual void showRoomCode(const std::string& /*code*/) {}
    virtual void showCancelButton() {}
    virtual void hideBackButton() {}
    /// Whether the private room's creator may start now.
    virtual void setStartUsable(bool /*usable*/) {}
    /// Joining failed, or the private room's creator left.
    virtual void showFailedToJoin() {}
    /// The search was given up: the screen closes.
    virtual void closeScreen() {}
    /// Join by code found a room; the menu checks the coins against the stake next.
    virtual void startPrivateGame(int /*payoutCoins*/) {}
};
