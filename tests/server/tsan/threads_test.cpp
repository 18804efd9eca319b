// Built with ThreadSanitizer: the WebSocket transport on four I/O threads, the core on its
// strand, and client bindings on their own I/O threads, all busy at once.

#include <gtest/gtest.h>

#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "tests/server/echo_service.h"
#include "tests/server/harness.h"

namespace testing_net {
namespace {

// Each room holds a pair. Both members raise events and one also sends chat to the other, so room
// traffic, chat and lobby work overlap on the server; then half the members are dropped while the
// rest still send.
TEST(Threads, ManyRoomsAtOnceOverFourIoThreads) {
    server::Config config;
    WebSocketHarness h(config, 4);
    constexpr int kRooms = 4;
    std::vector<Device*> members;
    for (int r = 0; r < kRooms; ++r) {
        auto& a = h.connected("a" + std::to_string(r), true);
        auto& b = h.connected("b" + std::to_string(r), true);
        // The creator must be inside before the second member joins: that order gives a actor
        // number 1 and b number 2, which the expected sender and the "left 2" line below rely on.
        ASSERT_TRUE(a.rooms->createRoom("room" + std::to_string(r), {}));
        ASSERT_TRUE(h.runUntil([&] { return a.rooms->inRoom(); }));
        ASSERT_TRUE(b.rooms->joinRoom("room" + std::to_string(r)));
        ASSERT_TRUE(h.runUntil([&] { return b.rooms->inRoom(); }));
        // Pairs lie side by side: members[2 * r] is the creator of room r and members[2 * r + 1]
        // its guest, so index 5 is b2.
        members.push_back(&a);
        members.push_back(&b);
    }
    auto& watcher = h.connected("watcher");
    ASSERT_TRUE(watcher.rooms->joinLobby());
    constexpr int kEvents = 50;
    for (int i = 0; i < kEvents; ++i) {
        for (auto* d : members)
            ASSERT_TRUE(d->rooms->raiseEvent(50, int32_t{i}));
        for (int r = 0; r < kRooms; ++r)
            ASSERT_TRUE(members[2 * r]->chat->sendPrivateMessage("b" + std::to_string(r),
                                                                 std::to_string(i)));
        h.serviceAll();
    }
    // Waits for the slowest member. The logs are indexed up to kEvents right after, so none may be
    // shorter by then.
    ASSERT_TRUE(h.runUntil([&] {
        for (auto* d : members)
            if (d->roomsLog.events.size() < kEvents)
                return false;
        return true;
    }));
    for (auto* d : members) {
        for (int i = 0; i < kEvents; ++i) {
            // An event does not come back to its sender here, so a log holds just the other
            // member's events. Entry i must carry value i: one lost, doubled or swapped event
            // would shift the rest and fail the comparison.
            const int other = d->rooms->localActorNumber() == 1 ? 2 : 1;
            EXPECT_EQ(d->roomsLog.events[i],
                      "event 50 int:" + std::to_string(i) + " from " + std::to_string(other));
        }
    }
    // Drops while others still send.
    for (int r = 0; r < kRooms; ++r)
        h.remove(*members[2 * r + 1]);
    // The creators raise an event with no content into rooms whose guest has just been removed, so
    // sending and the clean-up of a leaving member meet on the server.
    for (int r = 0; r < kRooms; ++r)
        ASSERT_TRUE(members[2 * r]->rooms->raiseEvent(1, std::monostate{}));
    ASSERT_TRUE(h.runUntil([&] {
        for (int r = 0; r < kRooms; ++r)
            if (!members[2 * r]->roomsLog.has("left 2 b" + std::to_string(r)))
                return false;
        return true;
    }));
}

/// The messages of one room connection as lines, read from the wire.
class RawRoomsPlayer {
public:
    // Returns once the Welcome is read, so a caller may send room requests at once. The result of
    // until is not looked at: if the connection ends early, the next until reports it.
    RawRoomsPlayer(WebSocketHarness& h, const std::string& user) : raw_(h.raw()) {
        say(protocol::Hello{protocol::Service::Rooms, user, h.token(user), "1.4"});
        until([](const protocol::ServerMessage& m) {
            return std::holds_alternative<protocol::Welcome>(m);
        });
    }
    void say(const protocol::ClientMessage& message) { raw_->sendText(protocol::encode(message)); }
    /// Reads until a message meets pred; false when the connection ended first. Events of
    /// others met on the way are kept.
    template <class Pred> bool until(Pred pred) {
        // A null frame means the connection is over. A frame that does not decode also gives
        // false, so false means that no further answer can be relied on.
        while (auto frame = raw_->next()) {
            auto decoded = protocol::decodeServerMessage(frame->bytes);
            const auto* message = std::get_if<protocol::ServerMessage>(&decoded);
            if (!message)
                return false;
            // Errors and events are recorded before pred sees the message, so the one that ends
            // the wait is kept too. Both lists grow over the whole connection and are never
            // cleared.
            if (const auto* error = std::get_if<protocol::Error>(message))
                errors.push_back(std::string(protocol::errorName(error->code)));
            if (const auto* event = std::get_if<protocol::Event>(message))
                events.push_back(*event);
            if (pred(*message))
                return true;
        }
        return false;
    }
    std::vector<protocol::Event> events;
    std::vector<std::string> errors;

private:
    std::unique_ptr<RawConnection> raw_;
};

// Each connection is read by one thread at a time: the hosts are set up here and then handed to
// one thread each, while a hopper is made on its own thread. Just the harness, the atomic counter
// and separate elements of hops are shared.
TEST(Threads, PlayersHopBetweenRoomsOnFourLanesWhileTheHostsRelay) {
    // Joins by name and at random cross from lane 0 to the rooms' lanes and back while every
    // room relays at once; each member sees every sender's events in the order sent.
    server::Config config;
    config.roomLanes = 4;
    // Raised far above what the loops can send, because a refusal for sending too fast would land
    // in errors, which must stay empty.
    config.limits.messagesPerSecond = 1e6;
    config.limits.messageBurst = 1e6;
    WebSocketHarness h(config, 4);
    constexpr int kRooms = 4;
    constexpr int kHoppers = 4;
    constexpr int kHops = 12;
    constexpr int kPerVisit = 3;
    std::vector<std::unique_ptr<RawRoomsPlayer>> hosts;
    for (int r = 0; r < kRooms; ++r) {
        hosts.push_back(std::make_unique<RawRoomsPlayer>(h, "host" + std::to_string(r)));
        protocol::CreateRoom create;
        create.name = "h" + std::to_string(r);
        hosts.back()->say(create);
        // Every room must exist before a hopper asks for it by name. The creator is also actor 1,
        // which the host's wait for its own event depends on.
        ASSERT_TRUE(hosts.back()->until([](const protocol::ServerMessage& m) {
            return std::holds_alternative<protocol::RoomJoined>(m);
        }));
    }
    std::atomic<int> hoppersLeft{kHoppers};
    std::vector<std::thread> threads;
    for (int r = 0; r < kRooms; ++r)
        threads.emplace_back([&, r] {
            // Relays its own events to all until every hopper is done (each a round trip).
            auto& host = *hosts[static_cast<std::size_t>(r)];
            bool last = false;
            // The bound ends the loop even if a hopper never finishes.
            for (int32_t i = 0; !last && i < 100000; ++i) {
                // One more round trip once every hopper is done: what they sent is in by then.
                last = hoppersLeft.load() == 0;
                host.say(protocol::RaiseEvent{7, i, true});
                host.until([&](const protocol::ServerMessage& m) {
                    const auto* event = std::get_if<protocol::Event>(&m);
                    // Hoppers use code 8, so the code is checked before the content is taken as an
                    // int. Matching i as well ties the wait to this round's event.
                    return event && event->code == 7 && event->sender == 1 &&
                           std::get<int32_t>(event->content) == i;
                });
            }
        });
    // Sized before the threads start. Each hopper writes just its own element and the test reads
    // them after the joins, so no lock is needed.
    std::vector<int> hops(kHoppers, 0);
    for (int p = 0; p < kHoppers; ++p)
        threads.emplace_back([&, p] {
            RawRoomsPlayer hopper(h, "hopper" + std::to_string(p));
            for (int hop = 0; hop < kHops; ++hop) {
                // Every third hop is random, the others walk the rooms. Hopper 1 asks for h1, h2,
                // a random room, then h0, so the hoppers start in different rooms.
                if (hop % 3 == 2)
                    hopper.say(protocol::JoinRandom{});
                else
                    hopper.say(protocol::JoinRoom{"h" + std::to_string((p + hop) % kRooms)});
                if (!hopper.until([](const protocol::ServerMessage& m) {
                        return std::holds_alternative<protocol::RoomJoined>(m);
                    }))
                    break;
                // Values rise within a visit: hop 3 sends 30, 31 and 32. Nothing waits for them to
                // be relayed before the leave is sent, so the leave must not overtake them.
                for (int j = 0; j < kPerVisit; ++j)
                    hopper.say(protocol::RaiseEvent{8, int32_t{hop * 10 + j}, j == kPerVisit - 1});
                hopper.say(protocol::LeaveRoom{});
                if (!hopper.until([](const protocol::ServerMessage& m) {
                        return std::holds_alternative<protocol::RoomLeft>(m);
                    }))
                    break;
                // Counts just visits that went from join to leave; a broken connection leaves the
                // number short of kHops.
                ++hops[static_cast<std::size_t>(p)];
            }
            // Reached after a break as well. Without it the hosts would keep relaying up to their
            // bound.
            --hoppersLeft;
            EXPECT_TRUE(hopper.errors.empty());
        });
    for (auto& thread : threads)
        thread.join();
    for (int p = 0; p < kHoppers; ++p)
        EXPECT_EQ(hops[static_cast<std::size_t>(p)], kHops) << p;
    for (const auto& host : hosts) {
        EXPECT_TRUE(host->errors.empty());
        // A hopper's actor number is new on every visit: per actor, its events in order.
        std::map<int, std::vector<int32_t>> byActor;
        // The list also holds the host's own code 7 events, which are left out here.
        for (const auto& event : host->events)
            if (event.code == 8)
                byActor[event.sender].push_back(std::get<int32_t>(event.content));
        for (const auto& [actor, contents] : byActor) {
            // Exactly three per actor shows that no event of a visit was lost or relayed twice,
            // even though the hopper left right after sending.
            EXPECT_EQ(contents.size(), static_cast<std::size_t>(kPerVisit)) << actor;
            EXPECT_TRUE(std::is_sorted(contents.begin(), contents.end())) << actor;
        }
    }
}

TEST(Threads, EverySocketKeepsToOneStrandWhileTheServerClosesIt) {
    // Binary round trips and server-made closes on many sockets at once: reads, writes, the
    // close handshake and the stream's timers of one socket must never run in parallel.
    WebSocketHarness h(server::Config{}, 4, servicesWithEcho());
    constexpr int kClients = 8;
    constexpr int kRounds = 40;
    const auto hello = [&](std::string_view service, const std::string& user) {
        return protocol::encode(protocol::ClientMessage{
            protocol::Hello{protocol::Service(service), user, h.token(user), "1.4"}});
    };
    std::vector<int> echoed(kClients, 0);
    std::vector<int> closedByServer(kClients, 0); // not vector<bool>: its bits share words
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        // Opened on the test's thread and moved into the lambda, so from then on the client thread
        // is the sole owner of the connection.
        auto raw = h.raw();
        clients.emplace_back([&, c, raw = std::move(raw)] {
            const auto user = "u" + std::to_string(c);
            if (c % 2 == 0) {
                raw->sendText(hello("echo", user));
                raw->next(); // welcome
                for (int i = 0; i < kRounds; ++i) {
                    // Sizes run from 1 to 40 bytes, filled with the client's index. Client 0 sends
                    // zero bytes, so the length must survive the trip, and bytes of another client
                    // would not match.
                    const std::string bytes(1 + i, static_cast<char>(c));
                    raw->send(protocol::FrameKind::Binary, bytes);
                    const auto back = raw->next();
                    if (back && back->kind == protocol::FrameKind::Binary && back->bytes == bytes)
                        ++echoed[c];
                }
            } else {
                // Rooms reads no binary frames: enough of them make the server close.
                raw->sendText(hello("rooms", user));
                // Sends one frame more than the default limit, which is the one in force because
                // the harness got a default Config.
                for (int i = 0; i <= server::Limits{}.maxProtocolErrors; ++i)
                    raw->send(protocol::FrameKind::Binary, "x");
                // Reads and discards whatever still arrives until next gives null. Getting past
                // this loop is itself the sign that the connection ended.
                while (raw->next()) {
                }
                closedByServer[c] = 1;
            }
        });
    }
    for (auto& thread : clients)
        thread.join();
    for (int c = 0; c < kClients; ++c) {
        if (c % 2 == 0)
            EXPECT_EQ(echoed[c], kRounds) << c;
        else
            EXPECT_EQ(closedByServer[c], 1) << c;
    }
}

/// One keep-alive HTTP client of the backend.
class BackendClient {
public:
    explicit BackendClient(uint16_t port) {
        stream_.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    }
    // Sends one POST and blocks until its answer is read, so calls on one client never overlap. An
    // empty ticket leaves out the Authorization header, as the login needs. The HTTP status is not
    // checked, and a body that is not JSON throws.
    nlohmann::json call(const std::string& operation, const nlohmann::json& body,
                        const std::string& ticket = {}) {
        namespace http = boost::beast::http;
        http::request<http::string_body> request{http::verb::post, "/backend/" + operation, 11};
        request.set(http::field::host, "127.0.0.1");
        if (!ticket.empty())
            request.set(http::field::authorization, "Bearer " + ticket);
        request.body() = body.dump();
        // Must follow the body and come before the write, since it sets Content-Length from the
        // body's size.
        request.prepare_payload();
        http::write(stream_, request);
        http::response<http::string_body> response;
        // The buffer is a member because a read may take in more bytes than this response uses;
        // they have to be there for the next call on the same connection.
        http::read(stream_, buffer_, response);
        return nlohmann::json::parse(response.body());
    }

private:
    // Declared before the stream, which is built on it and must be destroyed first.
    boost::asio::io_context io_;
    boost::beast::tcp_stream stream_{io_};
    boost::beast::flat_buffer buffer_;
};

TEST(Threads, BackendCallsFromManyClientsMeetTheStoreAndHashThreads) {
    server::Config config;
    WebSocketHarness h(config, 4);
    // The backend answers on the same port as the WebSocket; it is whatever follows the last colon
    // of the address.
    const auto port =
        static_cast<uint16_t>(std::stoi(h.address().substr(h.address().rfind(':') + 1)));
    constexpr int kClients = 4;
    std::vector<std::thread> clients;
    std::vector<int> done(kClients, 0);
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            BackendClient client(port);
            // Each client logs in under its own custom id, so the accounts are separate and no
            // client overwrites the value another is about to read back.
            const auto login =
                client.call("LoginWithCustomID", {{"TitleId", "T1"},
                                                  {"CustomId", "tsan-" + std::to_string(c)},
                                                  {"CreateAccount", true}});
            const auto ticket = login["SessionTicket"].get<std::string>();
            if (c == 0) // one password hash runs on the pool meanwhile
                client.call(
                    "RegisterPlayFabUser",
                    {{"TitleId", "T1"}, {"Email", "tsan@example.com"}, {"Password", "secret1"}});
            for (int i = 0; i < 20; ++i) {
                client.call("UpdateUserData", {{"Data", {{"N", std::to_string(i)}}}}, ticket);
                // Counts a round just when the value written a moment ago is read back, "0" to
                // "19" in turn. A missing key reads as null and is not counted.
                if (client.call("GetUserData", nlohmann::json::object(),
                                ticket)["Data"]["N"]["Value"] == std::to_string(i))
                    ++done[c];
            }
            client.call("GetPhotonAuthenticationToken", nlohmann::json::object(), ticket);
        });
    for (auto& client : clients)
        client.join();
    for (int c = 0; c < kClients; ++c)
        EXPECT_EQ(done[c], 20);
}

} // namespace
} // namespace testing_net
