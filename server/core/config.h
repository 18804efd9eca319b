#pragma once
// Limits and time-outs of the server core.

#include <chrono>
#include <cstddef>
#include <string>

namespace server {

/// What one connection may do, and how long the server waits for it.
struct Limits {
    std::size_t maxFrameBytes = 16 * 1024;
    std::size_t maxHttpBodyBytes = 64 * 1024;
    double messagesPerSecond = 100; ///< sustained rate per connection
    double messageBurst = 200;      ///< messages a connection may send at once
    int connectionsPerUser = 4;     ///< per service
    int maxProtocolErrors = 8;      ///< bad messages tolerated before the connection is closed
    std::chrono::milliseconds handshakeTimeout{5000};
    std::chrono::milliseconds idleTimeout{10000};
    int maxRoomPlayers = 64; ///< cap for rooms created with no limit
    int maxFriends = 256;
    int maxChannels = 16;
};

/// Settings of the server core.
struct Config {
    Limits limits;
    /// How often the room list is pushed to lobby members at most.
    std::chrono::milliseconds lobbyUpdateInterval{100};
    /// The data folder services keep their files in; empty keeps everything in memory.
    std::string dataDir;
};

} // namespace server
