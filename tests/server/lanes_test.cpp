// Rooms spread over lanes, on the real core and rooms service over the in-memory network. The
// test runs the lanes itself, in the order it picks, so that what crosses lanes meets what
// happens meanwhile on the other side.

#include <gtest/gtest.h>

#include <set>

#include "server/rooms/room_service.h"
#include "server/transport/memory_transport.h"

namespace {

using protocol::ClientMessage;

/// A message as a short line: what a test compares.
struct Describe {
    std::string operator()(const protocol::PlayerEntered& m) const {
        return "entered " + std::to_string(m.player.actor) + " " + m.player.user;
    }
    std::string operator()(const protocol::PlayerLeft& m) const {
        return "left " + std::to_string(m.actor);
    }
    std::string operator()(const protocol::MasterSwitched& m) const {
        return "master " + std::to_string(m.actor);
    }
    std::string operator()(const protocol::RoomJoined& m) const {
        return "joined " + m.name + " as " + std::to_string(m.actor) + " master " +
               std::to_string(m.master);
    }
    std::string operator()(const protocol::RoomCreated& m) const { return "created " + m.name; }
    std::string operator()(const protocol::RoomLeft&) const { return "room_left"; }
    std::string operator()(const protocol::LobbyJoined&) const { return "lobby_joined"; }
    std::string operator()(const protocol::LobbyLeft&) const { return "lobby_left"; }
    std::string operator()(const protocol::RoomList& m) const {
        std::string out = "list";
        for (const auto& room : m.rooms)
            out += " " + room.name + " " + std::to_string(room.players) + "/" +
                   std::to_string(room.maxPlayers) + (room.open ? "" : " closed");
        return out;
    }
    std::string operator()(const protocol::RoomFlags& m) const {
        return std::string("flags ") + (m.open ? "open" : "closed");
    }
    std::string operator()(const protocol::Event& m) const {
        return "event " + std::to_string(m.code) + " from " + std::to_string(m.sender);
    }
    std::string operator()(const protocol::Error& m) const {
        return "error " + std::string(protocol::errorName(m.code));
    }
    template <class Other> std::string operator()(const Other&) const { return "other"; }
};

std::string line(const protocol::ServerMessage& message) {
    return std::visit(Describe{}, message);
}

ClientMessage raise(uint8_t code) {
    return protocol::RaiseEvent{code, std::monostate{}, false};
}
ClientMessage create(const std::string& name) {
    protocol::CreateRoom request;
    request.name = name;
    request.maxPlayers = 4;
    return request;
}
ClientMessage join(const std::string& name) {
    return protocol::JoinRoom{name};
}
ClientMessage close() {
    protocol::SetRoomFlags flags;
    flags.open = false;
    return flags;
}

/// Which lane runs first when several have work.
enum class Order { LowestFirst, HighestFirst };

class Lanes : public ::testing::Test {
protected:
    static constexpr int kRoomLanes = 3;

    /// One player on a pipe of its own, speaking frames directly.
    struct Player {
        std::string user;
        std::shared_ptr<net::MemoryEndpoint> pipe;
        std::vector<std::string> heard;
        /// Sends the messages in one frame, as a client that batches them does.
        void say(const std::vector<ClientMessage>& messages) const {
            std::string frame;
            for (const auto& message : messages)
                frame += (frame.empty() ? "" : "\n") + protocol::encode(message);
            pipe->send(frame);
        }
        /// What it heard since the last call.
        std::vector<std::string> news() { return std::exchange(heard, {}); }
    };

    Lanes() {
        server_.server.setLaneWaker([this](int lane) { due_.insert(lane); });
    }

    Player& player(const std::string& user) {
        auto& p = *players_.emplace_back(std::make_unique<Player>());
        p.user = user;
        p.pipe = network_.connect("s");
        p.pipe->setHandlers(
            [&p](const std::string& frame) {
                protocol::forEachLine(frame, [&](std::string_view text) {
                    auto decoded = protocol::decodeServerMessage(text);
                    if (const auto* m = std::get_if<protocol::ServerMessage>(&decoded))
                        p.heard.push_back(line(*m));
                });
            },
            [] {});
        p.say({protocol::Hello{protocol::Service::Rooms, user, server_.tokenFor(user), "1.4"}});
        settle();
        EXPECT_EQ(p.news(), std::vector<std::string>{"other"}); // welcome
        return p;
    }

    /// Delivers what is on the wire, then runs lanes until none has work.
    void settle(Order order = Order::LowestFirst) {
        for (int round = 0; round < 100; ++round) {
            network_.advance(std::chrono::milliseconds(1));
            if (due_.empty())
                return;
            while (!due_.empty())
                runOne(order);
        }
        FAIL() << "the lanes never came to rest";
    }
    /// Delivers what is on the wire, and runs no lane yet.
    void deliver() { network_.advance(std::chrono::milliseconds(1)); }
    /// Runs the work of one lane that has some, chosen by order.
    void runOne(Order order) {
        const auto it = order == Order::LowestFirst ? due_.begin() : std::prev(due_.end());
        run(*it);
    }
    void run(int lane) {
        ASSERT_TRUE(due_.erase(lane)) << "lane " << lane << " has no work";
        server_.server.runLane(lane);
    }
    int laneOf(const std::string& room) const { return rooms_->laneOf("1.4", room); }

    /// Makes a room of `owner` and settles.
    void made(Player& owner, const std::string& room) {
        owner.say({create(room)});
        settle();
        owner.news();
    }

    static server::Config config() {
        server::Config c;
        c.roomLanes = kRoomLanes;
        return c;
    }
    server::ServiceTable services() {
        auto table = server::standardServices();
        table[std::string(protocol::Service::Rooms.name())] = [this](
                                                                  const server::ServiceContext& c) {
            auto rooms = std::make_unique<server::RoomService>(c.config, c.metrics, c.postToLane);
            rooms_ = rooms.get();
            return rooms;
        };
        return table;
    }

    net::MemoryNetwork network_{3};
    server::RoomService* rooms_ = nullptr;
    server::MemoryServer server_{network_, "s", config(), server::randomKey(), services()};
    std::set<int> due_;
    std::vector<std::unique_ptr<Player>> players_;
};

TEST_F(Lanes, RoomsGoToTheLaneWithFewestRooms) {
    std::vector<Player*> owners;
    for (int i = 0; i < 6; ++i) {
        owners.push_back(&player("o" + std::to_string(i)));
        made(*owners.back(), "r" + std::to_string(i));
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(laneOf("r" + std::to_string(i)), 1 + i % kRoomLanes) << i;
    EXPECT_EQ(server_.server.lanes(), 1 + kRoomLanes);

    // Lane 2 empties: the next room goes there, not where rooms are.
    owners[1]->say({protocol::LeaveRoom{}});
    owners[4]->say({protocol::LeaveRoom{}});
    settle();
    EXPECT_EQ(laneOf("r1"), 0);
    EXPECT_EQ(laneOf("r4"), 0);
    made(*owners[1], "r6");
    EXPECT_EQ(laneOf("r6"), 2);
    EXPECT_EQ(server_.server.roomCount(), 5u);
}

TEST_F(Lanes, AMoveToAnotherLaneKeepsTheSendersOrderWithinOneFrame) {
    for (const auto order : {Order::LowestFirst, Order::HighestFirst}) {
        SCOPED_TRACE(order == Order::LowestFirst ? "lowest lane first" : "highest lane first");
        auto& x = player("x");
        auto& y = player("y");
        auto& mover = player("m");
        const std::string a = order == Order::LowestFirst ? "a1" : "a2";
        const std::string b = order == Order::LowestFirst ? "b1" : "b2";
        made(x, a);
        made(y, b);
        ASSERT_NE(laneOf(a), laneOf(b));
        mover.say({join(a)});
        settle(order);
        x.news();
        mover.news();

        // Everything after the leave is read on the other room's lane, in the order sent.
        mover.say({raise(1), protocol::LeaveRoom{}, join(b), raise(2)});
        settle(order);
        EXPECT_EQ(x.news(), (std::vector<std::string>{"event 1 from 2", "left 2"}));
        EXPECT_EQ(y.news(), (std::vector<std::string>{"entered 2 m", "event 2 from 2"}));
        EXPECT_EQ(mover.news(),
                  (std::vector<std::string>{"room_left", "joined " + b + " as 2 master 1"}));
        for (auto* p : {&x, &y, &mover})
            p->say({protocol::LeaveRoom{}});
        settle(order);
    }
}

TEST_F(Lanes, AJoinThatMeetsARoomClosedOnItsLaneIsTurnedAwayAsIfClosedBefore) {
    // Back in the lobby, the joiner gets the list as of the last push; the close comes with the
    // next changes, as for every lobby member.
    struct Case {
        const char* name;
        bool random;
        bool otherRoom;
        std::vector<std::string> joinerHears;
    };
    const Case cases[] = {
        {"by name", false, false, {"error room_closed", "list c 1/4"}},
        {"random, no other room", true, false, {"error no_match", "list c 1/4"}},
        {"random, another open room", true, true, {"lobby_left", "joined d as 2 master 1"}},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto suffix = std::to_string(round++);
        auto& master = player("master" + suffix);
        auto& joiner = player("joiner" + suffix);
        made(master, "c");
        Player* other = nullptr;
        if (c.otherRoom) {
            other = &player("other" + suffix);
            made(*other, "d");
        }
        joiner.say({protocol::JoinLobby{}});
        settle();
        joiner.news();

        // Lane 0 still sees the room open when the joiner asks; the room's lane closed it.
        master.say({close()});
        joiner.say({c.random ? ClientMessage{protocol::JoinRandom{}} : join("c")});
        deliver();
        const int roomLane = laneOf("c");
        run(0);        // the seat is promised and the joiner sent to the room's lane
        run(roomLane); // the close, then the joiner, who is turned away
        settle();
        EXPECT_EQ(master.news(), std::vector<std::string>{"flags closed"});
        EXPECT_EQ(joiner.news(), c.joinerHears);
        for (auto* p : {&master, &joiner, other})
            if (p)
                p->say({protocol::LeaveRoom{}, protocol::LeaveLobby{}});
        settle();
        EXPECT_EQ(server_.server.roomCount(), 0u);
    }
}

TEST_F(Lanes, TheLastMemberLeavingWhileAJoinerIsOnTheWayLeavesTheRoomToTheJoiner) {
    auto& owner = player("owner");
    auto& joiner = player("joiner");
    made(owner, "t");
    joiner.say({join("t")});
    owner.say({protocol::LeaveRoom{}});
    deliver();
    run(0);           // the joiner's seat is promised
    run(laneOf("t")); // the owner leaves the empty room, then the joiner enters
    settle();
    EXPECT_EQ(owner.news(), std::vector<std::string>{"room_left"});
    EXPECT_EQ(joiner.news(), std::vector<std::string>{"joined t as 2 master 2"});
    EXPECT_EQ(server_.server.roomCount(), 1u);
    joiner.say({protocol::LeaveRoom{}});
    settle();
    EXPECT_EQ(server_.server.roomCount(), 0u);
    EXPECT_EQ(laneOf("t"), 0);
}

TEST_F(Lanes, AConnectionEndingInARoomFreesItsSeatAndItsUsersCount) {
    auto& owner = player("owner");
    auto& leaver = player("leaver");
    made(owner, "q");
    leaver.say({join("q")});
    settle();
    owner.news();
    leaver.pipe->close();
    settle();
    EXPECT_EQ(owner.news(), std::vector<std::string>{"left 2"});
    EXPECT_EQ(server_.server.connectionCount(), 1u);
    // Its seat is free again: the room takes four more.
    for (int i = 0; i < 3; ++i) {
        auto& p = player("p" + std::to_string(i));
        p.say({join("q")});
        settle();
        EXPECT_EQ(p.news().back().substr(0, 8), "joined q") << i;
    }
    auto& late = player("late");
    late.say({join("q")});
    settle();
    EXPECT_EQ(late.news(), std::vector<std::string>{"error room_full"});
}

} // namespace
