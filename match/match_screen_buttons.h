#pragma once
// The match screen's own buttons: seat avatars and add friend, the tip panel, the chat window,
// sharing, the interstitial counter and leaving the match.

#include "platform/engine/component.h"
#include "platform/engine/ui/image.h"
#include "platform/net/backend_client.h"

#include <optional>

#include <string>

namespace engine {
class Scrollbar;
}

/// Sits beside the turn manager on the match screen and reads the match from it when pressed.
class MatchScreenButtons : public engine::Component {
public:
    // Scene-set
    engine::GameObject* PlayerInfoWindow = nullptr;
    engine::GameObject* addedFriendWindow = nullptr;
    engine::GameObject* ChatWindow = nullptr;
    engine::Image* ChatButton = nullptr;
    engine::GameObject* TIPObject = nullptr;
    engine::GameObject* ScreenShotController = nullptr;
    engine::Sprite CloseSprite;
    engine::Sprite ChatSprite;

    // State
    /// Id of the seat whose information window was opened last.
    std::string CurrentPlayerID;
    /// A chat log line was just added: the next scroll event snaps the log to its end.
    bool isFromCode = false;

    void ButtonClick(const std::string& id);
    void AddFriendButtonClick();
    void TIPButton();
    void ShowHideChatWindow();
    void ChagingScrollValue(engine::Scrollbar* scrollbar);
    /// Shares the store page on the social network (social players only); the first successful
    /// share of the match pays the share reward.
    void FacebookShare();
    /// Offers a picture of the match screen with the share text through the share sheet.
    void ShareScreenShot();
    void ShowInterstitial();
    /// Back to the menu; a placed player's leave button (not the result window's) opens the
    /// result window first.
    void LeaveGame(bool finishWindow);

private:
    bool shareRewardPaid_ = false;
    std::optional<net::BackendRequest> addFriendRequest_;
};
