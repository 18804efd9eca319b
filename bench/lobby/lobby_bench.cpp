// What the lobby costs at 1 000 rooms and 1 000 lobby members, over the in-memory network: a
// push of what changed in 100 ms, against the whole list sent to every member (what each push
// cost before changes alone were sent). Time is the server's and the network's CPU per push;
// the counters are the bytes one member receives per push.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "protocol/limits.h"
#include "protocol/messages.h"
#include "server/core/log.h"
#include "server/transport/memory_transport.h"

namespace {

using std::chrono::milliseconds;

constexpr int kRooms = 1000;
constexpr int kMembers = 1000;

std::string line(const protocol::ClientMessage& message) {
    return protocol::encode(message);
}

/// A server with kRooms rooms, each showing one lobby text of `textBytes`, and kMembers
/// connections in the lobby, all speaking frames directly.
class Lobby {
public:
    explicit Lobby(std::size_t textBytes)
        : textBytes_(textBytes), server_(network_, "s", config()) {
        server::log::setLevel(server::log::Level::Off);
        for (int i = 0; i < kRooms; ++i) {
            auto& owner = open("owner-" + std::to_string(i), nullptr);
            protocol::CreateRoom create;
            create.name = "room-" + std::to_string(i);
            create.maxPlayers = 4;
            create.props = {{"pc", text('o')}};
            create.lobbyKeys = {"pc"};
            owner.send(line(create));
            owners_.push_back(&owner);
        }
        for (int i = 0; i < kMembers; ++i)
            members_.push_back(&open("member-" + std::to_string(i), &memberBytes_));
        network_.advance(milliseconds(500));
        for (auto* member : members_)
            member->send(line(protocol::JoinLobby{}));
        network_.advance(milliseconds(500));
        memberBytes_ = 0;
    }

    /// `count` rooms change their lobby text; then one push interval passes.
    void change(int count) {
        for (int i = 0; i < count; ++i) {
            auto& owner = *owners_[static_cast<std::size_t>(next_++ % kRooms)];
            owner.send(
                line(protocol::SetProperties{{{"pc", text(static_cast<char>('a' + next_ % 26))}}}));
        }
        network_.advance(milliseconds(100));
    }
    /// Every member asks for the whole list again.
    void rejoinAll() {
        for (auto* member : members_)
            member->send(line(protocol::JoinLobby{}));
        network_.advance(milliseconds(100));
    }
    std::size_t memberBytes() const { return memberBytes_; }

private:
    static server::Config config() {
        server::Config c;
        c.limits.idleTimeout = std::chrono::hours(24);
        return c;
    }
    std::string text(char fill) const { return std::string(textBytes_, fill); }

    net::MemoryEndpoint& open(const std::string& user, std::size_t* bytes) {
        auto endpoint = network_.connect("s");
        endpoint->setHandlers(
            [bytes](const std::string& frame) {
                if (bytes)
                    *bytes += frame.size();
            },
            [] {});
        endpoint->send(
            line(protocol::Hello{protocol::Service::Rooms, user, server_.tokenFor(user), "1.4"}));
        endpoints_.push_back(endpoint);
        return *endpoint;
    }

    std::size_t textBytes_;
    net::MemoryNetwork network_;
    server::MemoryServer server_;
    std::vector<std::shared_ptr<net::MemoryEndpoint>> endpoints_;
    std::vector<net::MemoryEndpoint*> owners_;
    std::vector<net::MemoryEndpoint*> members_;
    std::size_t memberBytes_ = 0;
    int next_ = 0;
};

/// Arguments: lobby text bytes per room, rooms changed per push.
void BM_LobbyPushOfChanges(benchmark::State& state) {
    Lobby lobby(static_cast<std::size_t>(state.range(0)));
    const int changes = static_cast<int>(state.range(1));
    for (auto _ : state)
        lobby.change(changes);
    state.counters["bytes_per_member_per_push"] = static_cast<double>(lobby.memberBytes()) /
                                                  kMembers /
                                                  static_cast<double>(state.iterations());
}
BENCHMARK(BM_LobbyPushOfChanges)
    ->ArgsProduct({{16, protocol::kMaxLobbyPropertyBytes - 2}, {1, 10, 100}})
    ->Unit(benchmark::kMillisecond);

/// The whole list to every member after one change.
void BM_LobbyWholeListToEveryMember(benchmark::State& state) {
    Lobby lobby(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        lobby.change(1);
        lobby.rejoinAll();
    }
    state.counters["bytes_per_member_per_push"] = static_cast<double>(lobby.memberBytes()) /
                                                  kMembers /
                                                  static_cast<double>(state.iterations());
}
BENCHMARK(BM_LobbyWholeListToEveryMember)
    ->Arg(16)
    ->Arg(protocol::kMaxLobbyPropertyBytes - 2)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
