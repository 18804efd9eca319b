/*
 * Turns room events into chat bubbles, log lines and friend-request dialogs. Awake subscribes
 * onEvent, which filters by code, splits the text content at ";" and finds the seat by the
 * sender's id in the controller's list. The text and emoji paths share one bubble per seat, and
 * typed messages go on to the log, whose line count also places the next line. Friend requests
 * take a separate path, because they are matched against the local player's id and not a seat.
 */
#include "match/match_chat_events.h"

#include "board/room_events.h"
#include "core/enums.h"
#include "core/player_object.h"
#include "core/text_fields.h"
#include "match/friend_request_dialog.h"
#include "match/game_gui_controller.h"
#include "match/local_identity.h"
#include "match/match_screen_buttons.h"
#include "menu/prefs_keys.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/animator.h"
#include "platform/engine/ui/text.h"

namespace {

constexpr const char* kBubbleAnimation = "MessageBubbleAnimation";
constexpr float kLogLineHeight = 40;

constexpr std::uint8_t code(EnumPhoton event) {
    return static_cast<std::uint8_t>(event);
}

// The seat whose id is `id`, or null.
PlayerObject* seatWithId(std::string_view id) {
    GameGUIController* gui = GameGUIController::Instance();
    if (gui == nullptr) {
        return nullptr;
    }
    const int index = gui->GetPlayerPosition(std::string(id));
    // The pointer is borrowed from the shared_ptr in playerObjects, so callers use it at once and
    // do not store it.
    return index < 0 ? nullptr : gui->playerObjects[static_cast<std::size_t>(index)].get();
}

void playBubble(const PlayerObject& seat) {
    if (seat.ChatBubble == nullptr) {
        return;
    }
    // The bubble is shown even when it has no animator; only the animation is skipped then.
    seat.ChatBubble->SetActive(true);
    if (auto* animator = seat.ChatBubble->getComponent<engine::Animator>()) {
        animator->Play(kBubbleAnimation);
    }
}

} // namespace

void MatchChatEvents::Awake() {
    // The callback captures a raw this, so the returned id must be kept for OnDestroy to end the
    // subscription.
    eventHandler_ = room_events::subscribe(
        [this](std::uint8_t c, const net::EventContent& content, int) { onEvent(c, content); });
}

void MatchChatEvents::OnDestroy() {
    // Without this, an event arriving later would call into a destroyed component.
    room_events::unsubscribe(eventHandler_);
}

void MatchChatEvents::onEvent(std::uint8_t c, const net::EventContent& content) {
    const bool chat = c == code(EnumPhoton::SendChatMessage) ||
                      c == code(EnumPhoton::SendChatEmojiMessage) ||
                      c == code(EnumPhoton::SendCustomChatMessage);
    if (!chat && c != code(EnumPhoton::AddFriend)) {
        return;
    }
    const auto* text = std::get_if<std::string>(&content);
    if (text == nullptr) {
        return; // wrong kind of content
    }
    // Handled before the chat split because the fields differ: a friend request carries three,
    // while chat carries the message or emoji index first and the sender's id second.
    if (c == code(EnumPhoton::AddFriend)) {
        onFriendRequest(*text);
        return;
    }
    // A message that itself holds ";" is cut there: the rest names no seat and nothing shows.
    const auto fields = text_fields::split(*text, ';');
    // "hello;Player" gives the message "hello" and the id "Player". Text without a ";" names no
    // sender and is dropped.
    if (fields.size() < 2) {
        return;
    }
    PlayerObject* seat = seatWithId(fields[1]);
    if (seat == nullptr) {
        return;
    }
    if (c == code(EnumPhoton::SendChatEmojiMessage)) {
        const std::optional<int> index = text_fields::toInt(fields[0]);
        // Text that is no number is dropped, and so is a negative index: showEmoji casts to
        // size_t, where -1 would become a huge value and show the last picture.
        if (index && *index >= 0) {
            showEmoji(*seat, *index);
        }
        return;
    }
    const std::string message(fields[0]);
    showText(*seat, message);
    if (c == code(EnumPhoton::SendCustomChatMessage)) {
        addLogLine(*seat, message);
    }
}

void MatchChatEvents::showText(PlayerObject& seat, const std::string& text) {
    // The picture and the text sit in the same bubble, so an emoji shown earlier has to be hidden
    // or both would appear together. showEmoji does the reverse.
    if (seat.ChatbubbleImage != nullptr) {
        seat.ChatbubbleImage->SetActive(false);
    }
    if (seat.ChatBubbleText != nullptr) {
        seat.ChatBubbleText->SetActive(true);
        if (auto* label = seat.ChatBubbleText->getComponent<engine::Text>()) {
            label->text = text;
        }
    }
    playBubble(seat);
}

void MatchChatEvents::showEmoji(PlayerObject& seat, int index) {
    if (seat.ChatBubbleText != nullptr) {
        seat.ChatBubbleText->SetActive(false);
    }
    if (seat.ChatbubbleImage != nullptr) {
        seat.ChatbubbleImage->SetActive(true);
        auto* picture = seat.ChatbubbleImage->getComponent<engine::Image>();
        if (picture != nullptr && !emojiSprites.empty()) {
            // Past the last picture the last one shows.
            const auto last = emojiSprites.size() - 1;
            // With 5 pictures, index 2 shows the third and index 9 is held to 4. The empty check
            // above matters, since size() - 1 would wrap around on an empty list.
            picture->sprite = emojiSprites[std::min(static_cast<std::size_t>(index), last)];
        }
    }
    playBubble(seat);
}

void MatchChatEvents::addLogLine(const PlayerObject& seat, const std::string& text) {
    GameGUIController* gui = GameGUIController::Instance();
    if (gui == nullptr || gui->ParentForCustomMsgs == nullptr) {
        return;
    }
    // Newest line at the bottom of the log.
    engine::GameObject* line =
        app().createObject("Line" + std::to_string(logLines_), gui->ParentForCustomMsgs);
    line->rect.size = {gui->ParentForCustomMsgs->rect.size.x, kLogLineHeight};
    // The count before this line is its row: the first line sits at 0, the third at -80. It is
    // therefore raised only after the name and the position have used it.
    line->rect.position = {0, -kLogLineHeight * static_cast<float>(logLines_)};
    auto* background = line->addComponent<engine::Image>();
    background->color = seat.color;
    engine::GameObject* words = app().createObject("Text", line);
    words->rect.size = line->rect.size;
    auto* label = words->addComponent<engine::Text>(seat.name + ": " + text, logFontSize);
    label->align = engine::TextAlign::Left;
    ++logLines_;
    // Lets the next ChagingScrollValue call move the scrollbar to 0 for the new line.
    if (buttons != nullptr) {
        buttons->isFromCode = true;
    }
}

void MatchChatEvents::onFriendRequest(const std::string& text) {
    if (prefs::read(app().settings(), prefs::kFriendsRequests) != 0) {
        return; // the player switched friend requests off
    }
    const auto fields = text_fields::split(text, ';');
    // The fields are the asking player's id, his name and the id of the player asked. A device
    // whose own id is not the third field ignores the request.
    if (fields.size() < 3 || fields[2] != localIdentity().backendId) {
        return;
    }
    if (friendRequestDialog != nullptr) {
        friendRequestDialog->showRequest(std::string(fields[0]), std::string(fields[1]));
    }
}
