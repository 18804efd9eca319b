/*
 * Carries out the match screen's buttons: player info, friend requests, chat and tip windows,
 * sharing and leaving. ButtonClick stores the id of the tapped player, and AddFriendButtonClick
 * later acts on that id. Backend and share requests finish in callbacks, so these hold their own
 * copies or a checked reference. LeaveGame either opens the result window or ends the match on
 * this device by loading the menu, leaving the room and resetting the match data.
 */
#include "match/match_screen_buttons.h"

#include "ads/ads_manager_custom.h"
#include "board/room_events.h"
#include "core/game_manager.h"
#include "core/player_object.h"
#include "core/static_strings.h"
#include "match/game_gui_controller.h"
#include "match/local_identity.h"
#include "match/player_info_controller.h"
#include "menu/prefs_keys.h"
#include "platform/engine/app.h"
#include "platform/engine/ref.h"
#include "platform/engine/ui/scroll_rect.h"
#include "platform/net/backend_client.h"
#include "platform/net/rooms_client.h"
#include "platform/net/social_client.h"
#include "platform/services/share_sheet.h"

void MatchScreenButtons::ButtonClick(const std::string& id) {
    // Stored ahead of the checks below, so the id is set even when no info window opens.
    CurrentPlayerID = id;
    const GameGUIController* gui = GameGUIController::Instance();
    if (gui == nullptr || PlayerInfoWindow == nullptr) {
        return;
    }
    const int index = gui->GetPlayerPosition(id);
    // An unknown id gives a negative index, which must be caught before it is used on
    // playerObjects. Seats already placed or gone open no window.
    if (index < 0 || !gui->seatIsActive(index)) {
        return;
    }
    const PlayerObject& seat = *gui->playerObjects[static_cast<std::size_t>(index)];
    if (auto* info = PlayerInfoWindow->getComponent<PlayerInfoController>()) {
        info->ShowPlayerInfo(seat.avatar, seat.name, seat.data);
    }
}

void MatchScreenButtons::AddFriendButtonClick() {
    engine::GameObject* window = addedFriendWindow;
    // Every path ends here, whether the request succeeds, fails or is not sent at all. The lambda
    // copies the window pointer and does not need this.
    const auto confirm = [window] {
        if (window != nullptr) {
            window->SetActive(true);
        }
    };
    net::BackendClient* backend = app().service<net::BackendClient>();
    // A computer player takes no friends; without a backend there is nobody to ask.
    if (CurrentPlayerID.find("_BOT") != std::string::npos || backend == nullptr) {
        confirm();
        return;
    }
    // A copy, because ButtonClick may change CurrentPlayerID before the backend answers; the event
    // must still name the player who was asked.
    const std::string target = CurrentPlayerID;
    addFriendRequest_ = backend->AddFriend(
        {target},
        [confirm, target](const net::AddFriendResult&) {
            // The other device opens its friend-request dialog for this player.
            room_events::send(EnumPhoton::AddFriend, localIdentity().backendId + ";" +
                                                         GameManager::Instance().nameMy + ";" +
                                                         target);
            confirm();
        },
        [confirm](const net::BackendFailure&) { confirm(); });
}

void MatchScreenButtons::TIPButton() {
    if (TIPObject != nullptr) {
        TIPObject->SetActive(!TIPObject->activeSelf());
    }
}

void MatchScreenButtons::ShowHideChatWindow() {
    if (ChatWindow == nullptr) {
        return;
    }
    ChatWindow->SetActive(!ChatWindow->activeSelf());
    if (ChatButton != nullptr) {
        // Read after the toggle, so an open chat shows the closing picture and a hidden one the
        // chat picture.
        ChatButton->sprite = ChatWindow->activeSelf() ? CloseSprite : ChatSprite;
    }
}

void MatchScreenButtons::ChagingScrollValue(engine::Scrollbar* scrollbar) {
    // The flag is set when a chat log line is added and used up here, so one jump follows new
    // lines and the player's own scrolling is otherwise left alone.
    if (isFromCode && scrollbar != nullptr) {
        scrollbar->setValue(0);
        isFromCode = false;
    }
}

void MatchScreenButtons::FacebookShare() {
    if (prefs::read(app().settings(), prefs::kLoggedType) != "Facebook") {
        return;
    }
    auto* social = app().service<net::SocialClient>();
    if (social == nullptr) {
        return;
    }
    // The result may come after the match scene is gone, so the callback holds a Ref and tests it
    // before touching any member.
    social->shareLinkWithTitle(
        StaticStrings::StoreLink(), std::string(StaticStrings::facebookShareLinkTitle),
        [self = engine::Ref<MatchScreenButtons>(this)](const net::SocialShareResult& result) {
            if (!self || result.cancelled || !result.error.empty()) {
                return;
            }
            // Once per match, however often the player shares.
            if (self->shareRewardPaid_) {
                return;
            }
            // Checked and set when a result arrives, not at the click: if two shares are pending,
            // the first success pays and the second finds the flag set.
            self->shareRewardPaid_ = true;
            MyPlayerData& profile = GameManager::Instance().myPlayerData;
            // The value written is the new total as text, not an increment, so the coins are read
            // now and not when the share began.
            profile.UpdateUserData(
                {{std::string(MyPlayerData::CoinsKey),
                  std::to_string(profile.GetCoins() +
                                 StaticStrings::rewardCoinsForShareViaFacebook)}});
        });
}

void MatchScreenButtons::ShareScreenShot() {
    if (auto* sheet = app().service<services::ShareSheet>()) {
        sheet->ShareScreenshot(std::string(StaticStrings::ShareScreenShotText) + " " +
                               StaticStrings::StoreLink());
    }
}

void MatchScreenButtons::ShowInterstitial() {
    ads::OnMatchInterstitialRequest(app());
}

void MatchScreenButtons::LeaveGame(bool finishWindow) {
    GameGUIController* gui = GameGUIController::Instance();
    // A player who has finished sees the result window first and stays in the match. Passing
    // finishWindow as true gets past this; otherwise such a player would get the window again
    // instead of leaving.
    if (gui != nullptr && gui->iFinished && !finishWindow) {
        gui->ShowGameFinishWindow();
        return;
    }
    engine::Settings& settings = app().settings();
    // Placed after the early return, so opening the result window counts nothing: a stored 7
    // becomes 8 only when the player really leaves.
    prefs::write(settings, prefs::kGamesPlayed, prefs::read(settings, prefs::kGamesPlayed) + 1);
    app().scenes().LoadScene("MenuScene");
    if (auto* client = app().service<net::RoomsClient>()) {
        client->setBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
        // The client may no longer be in a room, for example after a lost connection, and then
        // there is nothing to leave.
        if (client->inRoom()) {
            client->leaveRoom();
        }
    }
    GameManager& gm = GameManager::Instance();
    gm.roomOwner = false;
    // Runs with or without a rooms client, so a match played without one is reset too.
    gm.resetAllData();
}
