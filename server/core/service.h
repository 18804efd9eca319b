#pragma once
// A service of the server: what a connection talks to after its hello names it, and the HTTP
// paths it answers. The core knows services only through this interface and the table.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/messages.h"
#include "server/core/clock.h"
#include "server/core/config.h"
#include "server/core/http.h"
#include "server/core/metrics.h"
#include "server/core/peer.h"
#include "server/identity/session_revocations.h"
#include "server/identity/token.h"

namespace server {

/// A service's state for one connection. Lives from the accepted hello to the connection's end.
class ServiceSession {
public:
    virtual ~ServiceSession() = default;
    /// A decoded message other than hello and ping.
    virtual void receive(const protocol::ClientMessage& message, Time now) = 0;
    /// A binary frame; false when the service reads none (the core counts a bad message).
    virtual bool receiveBinary(std::string_view bytes, Time now) {
        (void)bytes;
        (void)now;
        return false;
    }
    /// The connection is gone: leave what it joined and tell whom it concerns. Called once,
    /// before the session is destroyed; the peer may no longer be sent to.
    virtual void closed() {}
};

/// One service. Runs on the core's lane 0, unless it moves its sessions to other lanes.
class Service {
public:
    virtual ~Service() = default;
    /// A hello named this service and passed the identity check; nullptr when the service serves
    /// no connections (HTTP only), which refuses the hello.
    virtual std::unique_ptr<ServiceSession> attach(Peer& peer) {
        (void)peer;
        return nullptr;
    }
    /// Adds the HTTP paths the service answers.
    virtual void addRoutes(HttpRoutes& routes) { (void)routes; }
    /// Time-outs and pushes; called by the core's tick.
    virtual void tick(Time now) { (void)now; }
};

/// Runs a function on the core's thread soon; callable from any thread.
using CorePoster = std::function<void(std::function<void()>)>;
/// Runs a function on one lane of the core (server.h) soon, after what was posted there before.
using LanePoster = std::function<void(int lane, std::function<void()>)>;

/// What the core hands a service when it makes it.
struct ServiceContext {
    const Config& config;
    Metrics& metrics;
    const Clock& clock;
    const TokenKey* key = nullptr;             ///< signs the multiplayer tokens
    SessionRevocations* revocations = nullptr; ///< sessions whose tokens the hello refuses
    CorePoster post{};                         ///< answers of work done on other threads
    /// Another service of the same server by its table name, or nullptr; valid once every
    /// service is made (so call it when serving, not in a factory).
    std::function<Service*(std::string_view)> service{};
    /// Lanes 1..roomLanes run rooms; lane 0 everything else (config.roomLanes).
    LanePoster postToLane{};
};

/// Makes one service.
using ServiceFactory = std::function<std::unique_ptr<Service>(const ServiceContext&)>;

/// The services of a server, by the name a hello gives (protocol::Service::name()).
using ServiceTable = std::map<std::string, ServiceFactory, std::less<>>;

} // namespace server
