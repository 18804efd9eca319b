// Presence and private messages, run over both transports.

#include <gtest/gtest.h>

#include "tests/server/harness.h"

namespace testing_net {
namespace {

// Typed on the harness, so every test body runs once in memory and once over WebSocket. The
// fixture is a dependent base, which is why the tests reach its member through this->.
template <typename H> class Chat : public ::testing::Test {
protected:
    H harness;
};

using Transports = ::testing::Types<MemoryHarness, WebSocketHarness>;
TYPED_TEST_SUITE(Chat, Transports);

TYPED_TEST(Chat, FriendsSeeStatusAtOnceAndOnEveryChange) {
    auto& h = this->harness;
    auto& me = h.connected("me", true);
    auto& pal = h.connected("pal", true);
    ASSERT_TRUE(me.chat->subscribe({"invitationsChannel"}));
    ASSERT_TRUE(me.chat->addFriends({"pal", "stranger"}));
    ASSERT_TRUE(h.runUntil([&] {
        return me.chatLog.has("subscribed invitationsChannel") && me.chatLog.has("status pal 2") &&
               me.chatLog.has("status stranger 0");
    }));
    struct Step {
        int status;
        std::string message;
        std::string seen;
    };
    // The last column is what the friend's log shows. Going invisible reads as status 0, the same
    // line as for a user who is offline.
    const std::vector<Step> steps = {
        {net::ChatUserStatus::Playing, "in a match", "status pal 6 in a match"},
        {net::ChatUserStatus::Invisible, "", "status pal 0"},
        {net::ChatUserStatus::Online, "", "status pal 2"},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(pal.chat->setOnlineStatus(step.status, step.message));
        // Comparing only the last line works because every step's line differs from the one before
        // it; two equal steps in a row would pass without waiting.
        ASSERT_TRUE(h.runUntil([&] { return me.chatLog.lines.back() == step.seen; })) << step.seen;
    }
    h.remove(pal);
    ASSERT_TRUE(h.runUntil([&] { return me.chatLog.lines.back() == "status pal 0"; }));
    auto& back = h.connected("pal", true);
    (void)back;
    ASSERT_TRUE(h.runUntil([&] { return me.chatLog.lines.back() == "status pal 2"; }));
    ASSERT_TRUE(me.chat->removeFriends({"pal"}));
    h.settle();
    // Counted after the removal has settled. The second settle gives an unwanted update time to
    // arrive, so an equal count means none was sent.
    const auto before = me.chatLog.lines.size();
    ASSERT_TRUE(back.chat->setOnlineStatus(net::ChatUserStatus::Away));
    h.settle();
    EXPECT_EQ(me.chatLog.lines.size(), before);
}

TYPED_TEST(Chat, PrivateMessagesCarryTheServersSenderAndSkipTheOffline) {
    auto& h = this->harness;
    auto& host = h.connected("host", true);
    auto& guest = h.connected("guest", true);
    ASSERT_TRUE(host.chat->sendPrivateMessage("nobody", "lost"));
    ASSERT_TRUE(host.chat->sendPrivateMessage("guest", "INVITE_TO_PLAY_PRIVATE;Host;500;01234567"));
    const std::string line = "pm host host:guest INVITE_TO_PLAY_PRIVATE;Host;500;01234567";
    ASSERT_TRUE(h.runUntil([&] { return guest.chatLog.has(line) && host.chatLog.has(line); }));
    // Both already have their line. Settling lets a stray duplicate or a late reply arrive before
    // the logs are compared in full.
    h.settle();
    // The offline receiver's message went nowhere; the sender keeps its copy as of any other.
    EXPECT_EQ(host.chatLog.lines,
              (std::vector<std::string>{"connected", "pm host host:nobody lost", line}));
    EXPECT_EQ(guest.chatLog.lines, (std::vector<std::string>{"connected", line}));
}

TYPED_TEST(Chat, ChatAndRoomsAreSeparateServices) {
    auto& h = this->harness;
    auto& a = h.connected("a", true);
    ASSERT_TRUE(a.rooms->joinLobby());
    ASSERT_TRUE(h.runUntil([&] { return a.rooms->inLobby(); }));
    h.remove(a);
    // The device had a connection to each service, so the count reaches zero only when removing it
    // has ended both.
    ASSERT_TRUE(h.runUntil([&] { return h.core().connectionCount() == 0; }));
}

} // namespace
} // namespace testing_net
