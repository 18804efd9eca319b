#pragma once
// Limits and time-outs of the server core.

#include <chrono>
#include <cstddef>
#include <string>

#include "protocol/limits.h"

namespace server {

/// What one connection may do, and how long the server waits for it.
struct Limits {
    // The clients pack their frames below the wire limit; a lower value here refuses them.
    std::size_t maxFrameBytes = protocol::kMaxFrameBytes;
    std::size_t maxHttpBodyBytes = 64 * 1024;
    double messagesPerSecond = 100; ///< sustained rate per connection
    double messageBurst = 200;      ///< messages a connection may send at once
    int connectionsPerUser = 4;     ///< per service
    int maxProtocolErrors = 8;      ///< bad messages tolerated before the connection is closed
    /// From the WebSocket upgrade to the hello. A real client says hello at once; a socket that
    /// does not holds a descriptor for nothing.
    std::chrono::milliseconds handshakeTimeout{3000};
    /// From accept to the whole HTTP request (the upgrade, or a request of /healthz, ...).
    std::chrono::milliseconds requestTimeout{2000};
    /// Sockets that have not said hello yet, in total and per peer address. Past a cap the
    /// oldest of the same address goes (for the total: of the address holding most).
    std::size_t maxPreHelloSockets = 1024;
    std::size_t maxPreHelloSocketsPerAddress = 32;
    /// While the total is full of sockets younger than this, new connections wait in the listen
    /// backlog instead of pushing them out: a burst of players all get in, and an idle socket
    /// still goes once it is older.
    std::chrono::milliseconds preHelloGrace{1000};
    std::chrono::milliseconds idleTimeout{10000};
    int maxRoomPlayers = 64; ///< cap for rooms created with no limit
    int maxFriends = 256;
    /// Failed joins or creates by room name (missing, full, closed or taken): past these, every
    /// attempt by name answers rate_limited until the budget refills. A player who mistypes a
    /// code never meets them; a guesser of private tables' codes is slowed to a crawl.
    double nameFailuresPerUserPerSecond = 0.2;
    double nameFailuresPerUserBurst = 10;
    double nameFailuresPerAddressPerSecond = 1; ///< many players may share an address
    double nameFailuresPerAddressBurst = 40;
    int maxChannels = 16;
};

/// Settings of the server core.
struct Config {
    Limits limits;
    /// How often the room list is pushed to lobby members at most.
    std::chrono::milliseconds lobbyUpdateInterval{100};
    /// The data folder services keep their files in; empty keeps everything in memory.
    std::string dataDir;
    /// Lanes that rooms are spread over (each room lives on one); the lobby, chat and
    /// connections outside rooms keep lane 0. A transport may run the lanes in parallel.
    int roomLanes = 1;
};

} // namespace server
