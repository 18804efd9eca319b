#pragma once
// What the protocol clients need from a transport: an ordered frame pipe that queues what it
// receives until poll(), and keeps the connection alive on its own side (an I/O thread, or the
// in-memory network's timers) while the device does not call service().

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/memory_network.h"
#include "platform/net/rooms_client.h"
#include "protocol/messages.h"

namespace net {

/// Something the link received.
struct LinkEvent {
    enum class Kind { Frame, Closed };
    Kind kind = Kind::Frame;
    std::string frame;
    DisconnectCause cause = DisconnectCause::None; ///< for Closed
};

/// Keep-alive settings of a link.
struct KeepAlive {
    std::chrono::milliseconds pingInterval{1000};
    std::string pingFrame;
    double backgroundTimeoutSeconds = 60;
};

/// One connection to the server, owned by a protocol client.
class Link {
public:
    virtual ~Link() = default;
    /// Starts opening; failures arrive as a Closed event.
    virtual void open(const std::string& address, const KeepAlive& keepAlive) = 0;
    virtual void send(std::string frame) = 0;
    /// Closes; poll() reports Closed(ClientDisconnect) afterwards.
    virtual void close() = 0;
    /// Moves everything received since the last call into out.
    virtual void poll(std::vector<LinkEvent>& out) = 0;
    /// The device called service(): the background clock starts again.
    virtual void serviced() = 0;
    virtual void setBackgroundTimeout(double seconds) = 0;
};

/// Opens `link` to the settings' address with the clients' keep-alive, then sends the hello that
/// names `service`, the user, the token and the application version.
void openLink(Link& link, const ConnectSettings& settings, protocol::Service service,
              double backgroundTimeoutSeconds);

std::unique_ptr<Link> makeWebSocketLink();
std::unique_ptr<Link> makeMemoryLink(MemoryNetwork& network, const LinkQuality& toServer,
                                     const LinkQuality& toClient);

/// Decides, on the link's own side, whether to ping or give up.
class KeepAliveClock {
public:
    enum class Action { Nothing, Ping, Expire };
    using Clock = std::chrono::steady_clock;

    void start(std::chrono::nanoseconds now, std::chrono::milliseconds interval,
               double timeoutSeconds) {
        lastServiced_ = lastPing_ = now;
        interval_ = interval;
        timeout_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(timeoutSeconds));
    }
    void serviced(std::chrono::nanoseconds now) { lastServiced_ = now; }
    void setTimeout(double seconds) {
        timeout_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(seconds));
    }
    Action check(std::chrono::nanoseconds now) {
        if (now - lastServiced_ > timeout_)
            return Action::Expire;
        if (now - lastPing_ >= interval_) {
            lastPing_ = now;
            return Action::Ping;
        }
        return Action::Nothing;
    }

private:
    std::chrono::nanoseconds lastServiced_{0};
    std::chrono::nanoseconds lastPing_{0};
    std::chrono::milliseconds interval_{1000};
    std::chrono::nanoseconds timeout_{std::chrono::seconds(60)};
};

/// The cause reported to listeners, from the server's last fatal error and the link's view.
DisconnectCause causeOf(protocol::ErrorCode refusal, DisconnectCause linkCause);

/// How often a link looks at its keep-alive clock.
inline constexpr std::chrono::milliseconds kKeepAliveCheck{50};

} // namespace net
