#pragma once
// What the HTTP bindings (backend, social) need from a transport: requests to one server, sent
// one after the other on a kept-alive connection, whose outcomes wait in a queue until poll().
// A request that gets no answer within the time-out, or whose connection drops, ends with a
// failure instead; every request ends exactly once.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/memnet/memory_network.h"

namespace net {

/// One request as a binding sends it.
struct HttpCall {
    std::string method = "POST";
    std::string target; ///< path and query
    std::string body;
    std::string contentType = "application/json";
    std::string bearer; ///< sent as "Authorization: Bearer ..." when not empty
};

/// Why a request ended without an answer.
enum class HttpFailure { None, TimedOut, ConnectionLost, ConnectFailed };

/// How a request ended.
struct HttpOutcome {
    uint64_t id = 0;
    HttpFailure failure = HttpFailure::None;
    int status = 0;
    std::string contentType;
    std::string body;
};

/// Requests to one server; answers are collected on the transport's side.
class HttpChannel {
public:
    virtual ~HttpChannel() = default;
    /// Queues a request; its outcome arrives in a later poll() under `id`.
    virtual void send(uint64_t id, HttpCall call) = 0;
    /// Moves every outcome since the last call into out.
    virtual void poll(std::vector<HttpOutcome>& out) = 0;
    /// Connections opened so far (a kept-alive connection is counted once).
    virtual int connectionsOpened() const = 0;
};

/// How long a request may wait for its answer unless a binding is told otherwise.
inline constexpr std::chrono::milliseconds kDefaultHttpTimeout{10'000};

/// Over TCP to "http://host:port" (a "ws://" address names the same port); one I/O thread.
std::unique_ptr<HttpChannel> makeSocketHttpChannel(const std::string& address,
                                                   std::chrono::milliseconds timeout);
/// Over the in-memory network to the server listening as `address` (its HTTP side is
/// memoryHttpAddress(address)); the time-out runs on the network's clock.
std::unique_ptr<HttpChannel> makeMemoryHttpChannel(MemoryNetwork& network,
                                                   const std::string& address,
                                                   const LinkQuality& toServer,
                                                   const LinkQuality& toClient,
                                                   std::chrono::milliseconds timeout);

} // namespace net
