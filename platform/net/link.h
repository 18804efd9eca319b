#pragma once
// What a protocol session needs from a transport: an ordered frame pipe that queues what it
// receives until poll(), and keeps the connection alive on its own side (an I/O thread, or the
// in-memory network's timers) while the device does not call service().

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/memnet/memory_network.h"
#include "platform/net/keep_alive_clock.h"
#include "platform/net/rooms_client.h"

namespace net {

/// Something the link received.
struct LinkEvent {
    enum class Kind { Frame, Closed };
    Kind kind = Kind::Frame;
    std::string frame;
    DisconnectCause cause = DisconnectCause::None; ///< for Closed
};

/// One connection to the server, owned by a protocol session. It keeps the connection alive on
/// its own side with the device's shared KeepAliveClock, given when the link is made.
class Link {
public:
    virtual ~Link() = default;
    /// Starts opening; failures arrive as a Closed event. `pingFrame` is sent on every ping.
    virtual void open(const std::string& address, std::string pingFrame) = 0;
    virtual void send(std::string frame) = 0;
    /// Closes; poll() reports Closed(ClientDisconnect) afterwards.
    virtual void close() = 0;
    /// Moves everything received since the last call into out.
    virtual void poll(std::vector<LinkEvent>& out) = 0;
};

std::unique_ptr<Link> makeWebSocketLink(std::shared_ptr<KeepAliveClock> keepAlive);
std::unique_ptr<Link> makeMemoryLink(MemoryNetwork& network, const LinkQuality& toServer,
                                     const LinkQuality& toClient,
                                     std::shared_ptr<KeepAliveClock> keepAlive);

/// How often a link looks at its keep-alive clock.
inline constexpr std::chrono::milliseconds kKeepAliveCheck{50};

} // namespace net
