#pragma once
// Serves a server core over WebSocket (text and binary frames) on one port, which also answers
// HTTP requests through the core's routes (/healthz, /metrics, ...). Each lane of the core runs
// on a strand (lane 0 on the core's strand, each room lane on its own), and each socket runs all
// its handlers on a strand of its own, over `threads` I/O threads; with one thread everything
// runs on the core's strand and the lanes inline.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "server/core/server.h"

namespace server {

/// Where and how to listen.
struct WebSocketOptions {
    std::string bind = "127.0.0.1";
    uint16_t port = 0; ///< 0 picks a free port
    int threads = 1;
    std::chrono::milliseconds tickInterval{50};
    /// What may wait to be sent to one connection, queued or being written; a reader that
    /// falls further behind is dropped.
    std::size_t maxQueuedBytes = 8 * 1024 * 1024;
    /// How long a stop waits for the clients to complete their close handshakes.
    std::chrono::milliseconds stopTimeout{5000};
    /// After handling something, an I/O thread keeps polling this long before it sleeps: waking
    /// a sleeping thread costs far more than a loopback hop. 0 sleeps at once.
    std::chrono::microseconds spin{0};
};

/// The WebSocket/HTTP transport of a server core.
class WebSocketServer {
public:
    /// Binds at once (throws when it cannot); serves once started.
    WebSocketServer(Server& core, WebSocketOptions options);
    ~WebSocketServer();
    WebSocketServer(const WebSocketServer&) = delete;
    WebSocketServer& operator=(const WebSocketServer&) = delete;

    uint16_t port() const;
    /// Starts the I/O threads and returns.
    void start();
    /// Stops accepting, tells every client, closes each with "going away", waits until every
    /// socket has completed its close (or the stop time-out passed), and ends the threads; safe
    /// to call twice.
    void stop();
    /// Blocks until SIGINT or SIGTERM, then stops.
    void runUntilSignal();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

} // namespace server
