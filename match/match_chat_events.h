#pragma once
// The match events that are not turns: quick phrases, emoji and typed messages shown as bubbles
// on the sender's panel (typed ones also in the chat log), and friend requests between players.

#include "platform/engine/component.h"
#include "platform/engine/ui/image.h"
#include "platform/net/rooms_client.h"

#include <cstdint>
#include <string>
#include <vector>

class FriendRequestDialog;
class GameGUIController;
class MatchScreenButtons;
class PlayerObject;

/// Receives the chat and friend-request events of the match.
class MatchChatEvents : public engine::Component {
public:
    // Scene-set
    /// Every emoji picture, in the order of the index the events carry.
    std::vector<engine::Sprite> emojiSprites;
    FriendRequestDialog* friendRequestDialog = nullptr;
    MatchScreenButtons* buttons = nullptr;
    /// Font size of a chat log line.
    float logFontSize = 24;

    void Awake() override;
    void OnDestroy() override;

    /// Handles one event; codes other than the chat and friend-request ones are ignored.
    void onEvent(std::uint8_t code, const net::EventContent& content);
    /// Chat log lines added in this match.
    int logLines() const { return logLines_; }

private:
    void showText(PlayerObject& seat, const std::string& text);
    void showEmoji(PlayerObject& seat, int index);
    void addLogLine(const PlayerObject& seat, const std::string& text);
    void onFriendRequest(const std::string& text);

    int eventHandler_ = 0;
    int logLines_ = 0;
};
