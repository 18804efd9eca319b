// The match events between real devices in one room: each code's handler with good content and
// with every kind of bad content, which changes nothing.

#include "board/game_dice_controller.h"
#include "core/enums.h"
#include "core/player_object.h"
#include "match/connection_lost_controller.h"
#include "match/friend_request_dialog.h"
#include "match/game_gui_controller.h"
#include "match/match_chat_events.h"
#include "menu/prefs_keys.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"
#include "platform/net/rooms_client.h"
#include "tests/sim/online_match.h"

#include <gtest/gtest.h>

namespace {

using online_sim::OnlineTable;

constexpr std::uint8_t code(EnumPhoton e) {
    return static_cast<std::uint8_t>(e);
}

// Both seats are taken by people. Events travel with a delay of 20 to 120 ms, so the tests run the
// table for a full second after sending, which leaves ample time for them to arrive.
online_sim::Script twoPeople() {
    online_sim::Script s;
    s.seats = 2;
    s.jitterMinMs = 20;
    s.jitterMaxMs = 120;
    s.people = {online_sim::Person{}, online_sim::Person{}};
    return s;
}

/// Device k's seat of the player on device `sender`.
PlayerObject& seatOf(OnlineTable& t, int k, int sender) {
    GameGUIController& gui = t.gui(k);
    return *gui.playerObjects[static_cast<std::size_t>(gui.GetPlayerPosition(t.id(sender)))];
}

struct Bubble {
    bool shown = false;
    std::string text;
    std::string picture;
};

// The text and the picture are read only while their objects are active. A phrase bubble therefore
// has an empty picture and an emoji bubble an empty text, whatever the hidden part still holds.
Bubble bubbleOf(OnlineTable& t, int k, int sender) {
    const PlayerObject& seat = seatOf(t, k, sender);
    Bubble b;
    b.shown = seat.ChatBubble->activeSelf();
    if (seat.ChatBubbleText->activeSelf()) {
        b.text = seat.ChatBubbleText->getComponent<engine::Text>()->text;
    }
    if (seat.ChatbubbleImage->activeSelf()) {
        b.picture = seat.ChatbubbleImage->getComponent<engine::Image>()->sprite.key;
    }
    return b;
}

struct ChatCase {
    const char* what;
    EnumPhoton code;
    net::EventContent content;
    bool shown;
    std::string text;
    std::string picture;
};

// Good content is the message, a semicolon and the sender's id. Emoji are numbered through all
// packs, so 3 is picture 3 of pack 0, and a number past the end, such as 999, shows the last
// picture, emoji/5/11. A second semicolon makes the sender unclear, so the whole message is
// dropped.
TEST(MatchEvents, ChatBubblesShowGoodContentAndIgnoreTheRest) {
    // clang-format off
    const std::vector<ChatCase> cases = {
        {"phrase", EnumPhoton::SendChatMessage, std::string("Good luck;p1"), true, "Good luck", ""},
        {"emoji", EnumPhoton::SendChatEmojiMessage, std::string("3;p1"), true, "", "emoji/0/3"},
        {"emoji past the last", EnumPhoton::SendChatEmojiMessage, std::string("999;p1"), true, "",
         "emoji/5/11"},
        {"phrase as an integer", EnumPhoton::SendChatMessage, std::int32_t{4}, false, "", ""},
        {"phrase without a sender", EnumPhoton::SendChatMessage, std::string("Hi"), false, "", ""},
        {"phrase of nobody in the match", EnumPhoton::SendChatMessage, std::string("Hi;p9"), false,
         "", ""},
        {"phrase holding a separator", EnumPhoton::SendChatMessage, std::string("a;b;p1"), false,
         "", ""},
        {"negative emoji", EnumPhoton::SendChatEmojiMessage, std::string("-1;p1"), false, "", ""},
        {"emoji that is no number", EnumPhoton::SendChatEmojiMessage, std::string("x;p1"), false,
         "", ""},
        {"typed text without content", EnumPhoton::SendCustomChatMessage, std::monostate{}, false,
         "", ""},
    };
    // clang-format on
    for (const ChatCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new table for each case keeps a bubble from one case from being taken for the result
        // of the next.
        OnlineTable t(twoPeople(), 21);
        // The contents above name p1 as the sender, so they fit only if device 0 has that id.
        ASSERT_EQ(t.id(0), "p1");
        t.rooms(0).raiseEvent(code(c.code), c.content, net::EventReceivers::Others);
        t.run(1.0);
        const Bubble b = bubbleOf(t, 1, 0);
        EXPECT_EQ(b.shown, c.shown);
        if (c.shown) {
            EXPECT_EQ(b.text, c.text);
            EXPECT_EQ(b.picture, c.picture);
        }
    }
}

TEST(MatchEvents, ATypedMessageShowsOnceOnEveryDeviceTheSenderIncluded) {
    OnlineTable t(twoPeople(), 22);
    // With All as the receivers the sender hears its own message from the room, so both devices
    // show it through the same handler.
    t.rooms(0).raiseEvent(code(EnumPhoton::SendCustomChatMessage), std::string("gg;p1"),
                          net::EventReceivers::All);
    t.run(1.0);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(t.id(k));
        EXPECT_EQ(bubbleOf(t, k, 0).text, "gg");
        auto* chat = t.gui(k).gameObject()->getComponent<MatchChatEvents>();
        // The sender would have two lines if it also logged the message when sending it.
        EXPECT_EQ(chat->logLines(), 1);
        const engine::GameObject* line = t.gui(k).ParentForCustomMsgs->findChild("Line0");
        ASSERT_NE(line, nullptr);
        // The log line begins with the name of the sender's seat on this device, which the event
        // itself does not carry.
        EXPECT_EQ(line->findChild("Text")->getComponent<engine::Text>()->text,
                  seatOf(t, k, 0).name + ": gg");
    }
    // The bubble goes by itself.
    t.run(4.0);
    EXPECT_FALSE(bubbleOf(t, 1, 0).shown);
}

struct FriendCase {
    const char* what;
    net::EventContent content;
    bool switchedOff;
    bool opens;
};

// The content holds the sender's id, his name and the target's id. Device 1 is p2, so p1;Ann;p2
// opens its dialog and p1;Ann;p3 does not.
TEST(MatchEvents, AFriendRequestOpensTheDialogOnlyForItsTarget) {
    // clang-format off
    const std::vector<FriendCase> cases = {
        {"to me", std::string("p1;Ann;p2"), false, true},
        {"to somebody else", std::string("p1;Ann;p3"), false, false},
        {"to me with requests switched off", std::string("p1;Ann;p2"), true, false},
        {"without a target", std::string("p1;Ann"), false, false},
        {"as an integer", std::int32_t{2}, false, false},
    };
    // clang-format on
    for (const FriendCase& c : cases) {
        SCOPED_TRACE(c.what);
        OnlineTable t(twoPeople(), 23);
        if (c.switchedOff) {
            // A stored 1 means that requests are switched off. It is written before the event is
            // sent, so the handler on device 1 finds it.
            prefs::write(t.app(1).settings(), prefs::kFriendsRequests, 1);
        }
        t.rooms(0).raiseEvent(code(EnumPhoton::AddFriend), c.content, net::EventReceivers::Others);
        t.run(1.0);
        engine::GameObject* dialog = t.app(1).sceneRoot().findChild("Canvas/FriendRequestDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->activeSelf(), c.opens);
        if (c.opens) {
            auto* request = dialog->getComponent<FriendRequestDialog>();
            EXPECT_EQ(request->friendID, "p1");
            EXPECT_EQ(request->text->text, "Ann wants to add you to Friends");
        }
    }
}

/// Presses the button of the object at `path` on the device.
bool press(engine::App& app, const std::string& path) {
    // Several apps run side by side in these tests, so this one is made current before its button
    // is pressed.
    engine::App::Scope scope(app);
    engine::GameObject* object = app.sceneRoot().findChild(path);
    auto* button = object != nullptr ? object->getComponent<engine::Button>() : nullptr;
    return button != nullptr && button->click();
}

TEST(MatchEvents, TheFriendWindowsShowOverThePlayerInfoTheyComeFrom) {
    OnlineTable t(twoPeople(), 27);
    // Each device looks at the other player's info (his seat sits at the top right).
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(press(t.app(k), "Canvas/Player2/Main/Avatar"));
    }
    t.run(0.5);
    // This opens the sender's own confirmation window on device 0. The event raised next opens the
    // dialog on device 1, so each device ends up with one window over its player info.
    ASSERT_TRUE(press(t.app(0), "Canvas/PlayerInfoWindow/AddFriend"));
    t.rooms(0).raiseEvent(code(EnumPhoton::AddFriend), t.id(0) + ";Ann;" + t.id(1),
                          net::EventReceivers::Others);
    t.run(1.0);
    // An ASSERT that fails in here leaves just the lambda, so the second device is checked even
    // when the first one fails.
    const auto drawnOver = [&](int k, const std::string& window) {
        SCOPED_TRACE(window);
        const engine::GameObject* info = t.app(k).sceneRoot().findChild("Canvas/PlayerInfoWindow");
        const engine::GameObject* shown = t.app(k).sceneRoot().findChild("Canvas/" + window);
        ASSERT_NE(info, nullptr);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(info->activeSelf());
        EXPECT_TRUE(shown->activeSelf());
        // Later siblings are drawn over earlier ones.
        EXPECT_GT(shown->siblingIndex(), info->siblingIndex());
    };
    drawnOver(0, "AddedFriendWindow");
    drawnOver(1, "FriendRequestDialog");
}

// The receiver has to check both who sent the event and what it holds. The content must be a whole
// number that names a seat in the match, and the sender must be the player on turn.
TEST(MatchEvents, TheEndOfATurnCountsOnlyFromTheSeatOnTurn) {
    struct Case {
        const char* what;
        bool fromTheOneOnTurn;
        net::EventContent content; // empty: the sender's own index
        bool passes;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"from the seat on turn", true, std::monostate{}, true},
        {"from the seat not on turn", false, std::monostate{}, false},
        {"as text", true, std::string("0"), false},
        {"of a seat outside the match", true, std::int32_t{7}, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnlineTable t(twoPeople(), 24);
        // With two devices, device 0 is on turn if its current player is its own seat, and
        // otherwise it is device 1.
        const int onTurn = t.gui(0).currentPlayerIndex == t.gui(0).myIndex ? 0 : 1;
        const int sender = c.fromTheOneOnTurn ? onTurn : 1 - onTurn;
        const int watcher = 1 - sender;
        const int before = t.gui(watcher).currentPlayerIndex;
        // The sender's index is known only once the table exists, so the table of cases leaves it
        // empty and it is filled in here.
        const net::EventContent content =
            std::holds_alternative<std::monostate>(c.content)
                ? net::EventContent{std::int32_t{t.gui(sender).myIndex}}
                : c.content;
        t.rooms(sender).raiseEvent(code(EnumPhoton::NextPlayerTurn), content,
                                   net::EventReceivers::Others);
        t.run(1.0);
        // The event goes to the others only, so the sender's own turn does not move. A change on
        // the watcher can therefore come only from its handling of the event.
        EXPECT_EQ(t.gui(watcher).currentPlayerIndex != before, c.passes);
    }
}

TEST(MatchEvents, ARollThatArrivesBeforeItsTurnWaitsForIt) {
    // A device that is behind hears the next player's roll while it still plays the turn before.
    OnlineTable t(twoPeople(), 26);
    const int onTurn = t.gui(0).currentPlayerIndex == t.gui(0).myIndex ? 0 : 1;
    // The player who is not on turn yet. His roll reaches the other device while that one still
    // plays its own turn.
    const int early = 1 - onTurn;
    GameGUIController& behind = t.gui(onTurn);
    const int seat = t.gui(early).myIndex;
    auto& dice = *behind.playerObjects[static_cast<std::size_t>(seat)]
                      ->dice->getComponent<GameDiceController>();
    // The content is the number rolled and the seat that rolled it, so this is a 6 from the early
    // seat.
    t.rooms(early).raiseEvent(static_cast<std::uint8_t>(EnumGame::DiceRoll),
                              std::string("6;" + std::to_string(seat)),
                              net::EventReceivers::Others);
    t.run(1.0);
    // The roll must be kept and not dropped, since the room does not send it again. Playing it at
    // once would move the dice of a player who is not on turn.
    EXPECT_EQ(behind.heldEvents(), 1);
    EXPECT_FALSE(dice.diceAnim->activeSelf()) << "the roll waits";
    {
        engine::App::Scope scope(t.app(onTurn));
        // Ending the turn on the device that is behind makes the waiting seat current, which is
        // what lets the held roll go ahead.
        behind.SendFinishTurn();
    }
    EXPECT_EQ(behind.currentPlayerIndex, seat);
    // The turn has already changed at this point, but the held event is given a moment of its own
    // to be played.
    t.run(0.2);
    EXPECT_EQ(behind.heldEvents(), 0);
    EXPECT_EQ(dice.steps, 6);
}

TEST(MatchEvents, LosingTheRoomMidMatchShowsTheConnectionLostDialog) {
    OnlineTable t(twoPeople(), 25);
    engine::GameObject* dialog = nullptr;
    {
        // The dialog and its controller are created by the test, inside the scope of device 1's
        // app. The dialog is hidden before the controller gets it, so a visible dialog later must
        // be the controller's doing.
        engine::App::Scope scope(t.app(1));
        engine::GameObject* holder = t.app(1).createObject("ConnectionLost");
        dialog = t.app(1).createObject("Dialog", holder);
        dialog->SetActive(false);
        holder->addComponent<ConnectionLostController>()->canvas = dialog;
    }
    // A stretch with the connection intact, to show that the dialog does not open by itself.
    t.run(0.5);
    EXPECT_FALSE(dialog->activeSelf());
    // Only device 1 loses the room. Device 0 stays connected and has to end the match from its
    // side, with itself at the front of the finished players.
    t.rooms(1).disconnect();
    t.run(1.0);
    EXPECT_TRUE(dialog->activeSelf());
    // The device still in the room is the last one playing and wins.
    EXPECT_TRUE(t.gui(0).FinishWindowActive);
    ASSERT_FALSE(t.gui(0).playersFinished.empty());
    EXPECT_EQ(t.gui(0).playersFinished.front()->id, t.id(0));
}

} // namespace
