// What the game relies on in the client bindings: callbacks only inside service(), in the order
// listeners were added, and safe removal from inside a callback.

#include <gtest/gtest.h>

#include "platform/net/bindings.h"
#include "server/core/log.h"
#include "server/transport/memory_transport.h"
#include "tests/server/recorder.h"

namespace net {
namespace {

using std::chrono::milliseconds;

// Checks when a rooms client calls its listeners and which calls it turns down, against a real
// server on an in-memory network. The two halves move by hand: network.advance() carries what is
// under way, while service() on a client sends what it has queued and hands over what has arrived.
// A test can therefore stop in between and see that nothing has been reported yet. The network is
// declared before the server, which is built on it.
class ClientBinding : public ::testing::Test {
protected:
    ClientBinding() : server(network) { server::log::setLevel(server::log::Level::Off); }

    MemoryNetwork network;
    server::MemoryServer server;
};

TEST_F(ClientBinding, CallbacksArriveOnlyInsideService) {
    auto client = makeMemoryRoomsClient(network);
    testing_net::RoomsRecorder recorder;
    client->addListener(recorder);
    client->connect({"marbolt-server", "alice", server.tokenFor("alice"), "1.4"});
    network.advance(milliseconds(100));
    EXPECT_TRUE(recorder.lines.empty());
    // The state waits for service() just as the callbacks do, so it still reads Connecting after
    // the 100 ms in which the answer could arrive.
    EXPECT_EQ(client->state(), ClientState::Connecting);
    client->service();
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"connected"}));

    // Operations are queued until service() or sendOutgoingCommands().
    ASSERT_TRUE(client->createRoom(std::string("r"), {}));
    network.advance(milliseconds(100));
    EXPECT_EQ(server.server.roomCount(), 0u);
    // Sends without handing over any callbacks, which is why the room exists on the server while
    // joined_room is still missing from the recorder.
    client->sendOutgoingCommands();
    network.advance(milliseconds(100));
    EXPECT_EQ(server.server.roomCount(), 1u);
    EXPECT_FALSE(recorder.has("joined_room"));
    client->service();
    EXPECT_EQ(recorder.lines,
              (std::vector<std::string>{"connected", "created_room", "joined_room"}));
}

TEST_F(ClientBinding, ListenersAndHandlersMayLeaveDuringACallback) {
    auto a = makeMemoryRoomsClient(network);
    auto b = makeMemoryRoomsClient(network);
    a->connect({"marbolt-server", "a", server.tokenFor("a"), "1.4"});
    b->connect({"marbolt-server", "b", server.tokenFor("b"), "1.4"});
    // Servicing comes before advancing, so operations queued just ahead of pump() leave in its
    // first round; 20 rounds of 10 ms leave time for the answers.
    const auto pump = [&] {
        for (int i = 0; i < 20; ++i) {
            a->service();
            b->service();
            network.advance(milliseconds(10));
        }
    };
    pump();
    a->createRoom(std::string("r"), {});
    pump();
    b->joinRoom("r");
    pump();
    ASSERT_TRUE(b->inRoom());

    std::vector<std::string> calls;
    /// Removes itself on its first event.
    struct Quitter : RoomsListener {
        RoomsClient* client = nullptr;
        std::vector<std::string>* calls = nullptr;
        void onEvent(uint8_t, const EventContent&, int) override {
            calls->push_back("quitter");
            client->removeListener(*this);
        }
    } quitter;
    quitter.client = b.get();
    quitter.calls = &calls;
    testing_net::RoomsRecorder after;
    // The quitter goes in ahead of the recorder, so it leaves while the listeners are still being
    // called for event 50, and the recorder must miss nothing.
    b->addListener(quitter);
    b->addListener(after);
    int handlerId = 0;
    // The lambda takes handlerId by reference because the id is known only once addEventHandler
    // returns, which is before pump() can call the handler.
    handlerId = b->addEventHandler([&](uint8_t code, const EventContent&, int sender) {
        calls.push_back("handler " + std::to_string(code) + " from " + std::to_string(sender));
        b->removeEventHandler(handlerId);
    });
    a->raiseEvent(50, int32_t{1});
    a->raiseEvent(51, int32_t{2});
    pump();
    EXPECT_EQ(calls, (std::vector<std::string>{"quitter", "handler 50 from 1"}));
    EXPECT_EQ(after.events,
              (std::vector<std::string>{"event 50 int:1 from 1", "event 51 int:2 from 1"}));
}

TEST_F(ClientBinding, OperationsOutOfStateAreRefusedAtOnce) {
    auto client = makeMemoryRoomsClient(network);
    EXPECT_FALSE(client->joinLobby());
    EXPECT_FALSE(client->raiseEvent(1, std::monostate{}));
    client->connect({"marbolt-server", "c", server.tokenFor("c"), "1.4"});
    for (int i = 0; i < 10; ++i) {
        client->service();
        network.advance(milliseconds(10));
    }
    EXPECT_FALSE(client->raiseEvent(1, std::monostate{})); // not in a room
    EXPECT_FALSE(client->leaveRoom());
    EXPECT_TRUE(client->joinLobby());
}

} // namespace
} // namespace net
