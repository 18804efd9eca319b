#include "server/core/server.h"

#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "server/core/log.h"
#include "server/core/rate_limiter.h"
#include "server/core/validation.h"
#include "server/services.h"

namespace server {

using protocol::ErrorCode;

namespace {

/// The core's record of one connection; what the service keeps lives in `session`.
struct Link {
    enum class Stage { Handshake, Ready };

    explicit Link(Peer p) : peer(std::move(p)) {}

    Peer peer;
    Stage stage = Stage::Handshake;
    std::string service; ///< the name its hello gave, once accepted
    std::unique_ptr<ServiceSession> session;
    Time openedAt{0};
    Time lastSeen{0};
    RateLimiter rate;
    int protocolErrors = 0;
};

} // namespace

struct Server::Impl {
    Impl(Config c, const Clock& k, TokenKey t)
        : config(std::move(c)), clock(k), key(t),
          revocations(config.dataDir.empty() ? std::filesystem::path()
                                             : SessionRevocations::fileIn(config.dataDir)) {}

    void makeServices(const ServiceTable& table) {
        const ServiceContext context{
            config,
            metrics,
            clock,
            &key,
            &revocations,
            [this](std::function<void()> work) { post(std::move(work)); },
            [this](std::string_view name) -> Service* {
                const auto it = services.find(name);
                return it == services.end() ? nullptr : it->second.get();
            },
        };
        for (const auto& [name, make] : table) {
            auto service = make(context);
            service->addRoutes(routes);
            services.emplace(name, std::move(service));
        }
    }

    void post(std::function<void()> work) {
        std::function<void()> wake;
        {
            std::lock_guard lock(postedMutex);
            posted.push_back(std::move(work));
            wake = waker;
        }
        if (wake)
            wake();
    }

    std::size_t runPosted() {
        std::deque<std::function<void()>> due;
        {
            std::lock_guard lock(postedMutex);
            due.swap(posted);
        }
        for (auto& work : due)
            work();
        return due.size();
    }

    Config config;
    const Clock& clock;
    TokenKey key;
    SessionRevocations revocations;
    Metrics metrics;
    // Before the services: what their threads post as they stop still has a queue to go to.
    std::mutex postedMutex;
    std::deque<std::function<void()>> posted;
    std::function<void()> waker;
    std::map<std::string, std::unique_ptr<Service>, std::less<>> services;
    HttpRoutes routes;
    std::map<ConnectionId, std::unique_ptr<Link>> links; // after services: they go first
    std::map<std::pair<std::string, std::string>, int> connectionsPerUser; // (service, user)
    ConnectionId nextId = 1;

    Link* find(ConnectionId id) {
        const auto it = links.find(id);
        return it == links.end() ? nullptr : it->second.get();
    }

    /// Forgets the connection: its service session ends (out of rooms, lobby and presence).
    void forget(Link& link) {
        if (link.stage == Link::Stage::Ready) {
            link.session->closed();
            link.session.reset();
            const auto key = std::make_pair(link.service, link.peer.user());
            if (--connectionsPerUser[key] <= 0)
                connectionsPerUser.erase(key);
        }
        metrics.connectionsOpen.fetch_sub(1, std::memory_order_relaxed);
        links.erase(link.peer.id());
    }

    /// Tells the client why and closes its connection; nothing it sent later is read.
    void refuse(Link& link, ErrorCode code, std::string message, std::string op = {}) {
        metrics.errors.fetch_add(1, std::memory_order_relaxed);
        log::info("connection_refused", {{"conn", std::to_string(link.peer.id())},
                                         {"user", link.peer.user()},
                                         {"addr", link.peer.address()},
                                         {"code", std::string(protocol::errorName(code))}});
        link.peer.send(protocol::Error{code, std::move(message), std::move(op), true});
        auto connection = link.peer.link();
        forget(link);
        connection->close();
    }

    /// A bad message: answered, and counted against the connection. False when it was closed.
    bool badMessage(Link& link, ErrorCode code, const std::string& message, const std::string& op) {
        metrics.errors.fetch_add(1, std::memory_order_relaxed);
        if (++link.protocolErrors > config.limits.maxProtocolErrors) {
            refuse(link, code, "too many bad messages: " + message, op);
            return false;
        }
        link.peer.send(protocol::Error{code, message, op, false});
        return true;
    }

    void hello(Link& link, const protocol::Hello& hello) {
        // Every check runs before any state is touched.
        if (!isValidUserId(hello.user))
            return refuse(link, ErrorCode::BadField,
                          "a user id has 1 to 64 letters, digits or _-.@", "hello");
        link.peer.identify(hello.user, {}); // for the log lines of a refusal
        if (!isValidVersion(hello.version))
            return refuse(link, ErrorCode::VersionMismatch, "bad application version", "hello");
        const auto verdict =
            verifyToken(key, hello.token, hello.user, kMultiplayerPurpose, clock.unixSeconds());
        if (const auto* code = std::get_if<ErrorCode>(&verdict))
            return refuse(link, *code,
                          std::string("token refused: ") + std::string(protocol::errorName(*code)),
                          "hello");
        // The session it came from ended (password changed or recovered).
        if (revocations.revoked(std::get<TokenClaims>(verdict)))
            return refuse(link, ErrorCode::TokenExpired, "token refused: session ended", "hello");
        const auto service = services.find(hello.service.name());
        if (service == services.end())
            return refuse(link, ErrorCode::BadField, "no such service", "hello");
        const std::string serviceName(hello.service.name());
        const auto userKey = std::make_pair(serviceName, hello.user);
        const auto counted = connectionsPerUser.find(userKey);
        if (counted != connectionsPerUser.end() &&
            counted->second >= config.limits.connectionsPerUser)
            return refuse(link, ErrorCode::TooManyConnections, "too many connections for this user",
                          "hello");
        link.peer.identify(hello.user, hello.version);
        auto session = service->second->attach(link.peer);
        if (!session)
            return refuse(link, ErrorCode::BadField, "the service takes no connections", "hello");
        ++connectionsPerUser[userKey];
        link.stage = Link::Stage::Ready;
        link.service = serviceName;
        link.session = std::move(session);
        link.peer.link()->ready();
        log::debug("connection_ready", {{"conn", std::to_string(link.peer.id())},
                                        {"user", link.peer.user()},
                                        {"addr", link.peer.address()},
                                        {"service", serviceName}});
        link.peer.send(protocol::Welcome{link.peer.user()});
    }

    /// Handles one text message; false when the connection was closed by it.
    bool handle(Link& link, std::string_view line, Time now) {
        if (!link.rate.take(now)) {
            refuse(link, ErrorCode::RateLimited, "too many messages");
            return false;
        }
        auto decoded = protocol::decodeClientMessage(line);
        if (auto* error = std::get_if<protocol::DecodeError>(&decoded)) {
            if (link.stage == Link::Stage::Handshake) {
                refuse(link, ErrorCode::NotAuthenticated, "the first message must be hello");
                return false;
            }
            return badMessage(link, error->code, error->message, error->op);
        }
        const auto& message = std::get<protocol::ClientMessage>(decoded);
        if (link.stage == Link::Stage::Handshake) {
            if (const auto* h = std::get_if<protocol::Hello>(&message)) {
                const auto id = link.peer.id();
                hello(link, *h);
                return find(id) != nullptr;
            }
            refuse(link, ErrorCode::NotAuthenticated, "the first message must be hello",
                   std::string(protocol::opName(message)));
            return false;
        }
        if (std::holds_alternative<protocol::Hello>(message)) {
            link.peer.send(protocol::Error{ErrorCode::AlreadyAuthenticated, "already said hello",
                                           "hello", false});
            return true;
        }
        if (std::holds_alternative<protocol::Ping>(message)) {
            link.peer.send(protocol::Pong{});
            return true;
        }
        link.session->receive(message, now);
        return true;
    }

    /// Handles one binary frame, which only a ready connection's service may read.
    void handleBinary(Link& link, std::string_view bytes, Time now) {
        if (!link.rate.take(now))
            return refuse(link, ErrorCode::RateLimited, "too many messages");
        if (link.stage == Link::Stage::Handshake)
            return refuse(link, ErrorCode::NotAuthenticated, "the first message must be hello");
        if (!link.session->receiveBinary(bytes, now))
            badMessage(link, ErrorCode::MalformedFrame, "this service reads no binary frames", "");
    }
};

Server::Server(Config config, const Clock& clock, TokenKey key)
    : Server(std::move(config), clock, key, standardServices()) {}

Server::Server(Config config, const Clock& clock, TokenKey key, const ServiceTable& services)
    : impl_(std::make_unique<Impl>(std::move(config), clock, key)) {
    impl_->makeServices(services);
}

Server::~Server() = default;

ConnectionId Server::open(std::shared_ptr<Connection> connection, std::string peerAddress) {
    auto& d = *impl_;
    const auto now = d.clock.now();
    const auto id = d.nextId++;
    auto link =
        std::make_unique<Link>(Peer(id, std::move(connection), std::move(peerAddress), d.metrics));
    link->openedAt = now;
    link->lastSeen = now;
    link->rate = RateLimiter(d.config.limits.messagesPerSecond, d.config.limits.messageBurst, now);
    d.links.emplace(id, std::move(link));
    d.metrics.connectionsOpen.fetch_add(1, std::memory_order_relaxed);
    d.metrics.connectionsTotal.fetch_add(1, std::memory_order_relaxed);
    return id;
}

void Server::receive(ConnectionId id, protocol::FrameKind kind, std::string_view frame) {
    auto& d = *impl_;
    auto* link = d.find(id);
    if (!link)
        return;
    d.metrics.bytesIn.fetch_add(frame.size(), std::memory_order_relaxed);
    if (frame.size() > d.config.limits.maxFrameBytes) {
        d.refuse(*link, ErrorCode::FrameTooLarge, "frame over the size limit");
        return;
    }
    const auto now = d.clock.now();
    link->lastSeen = now;
    if (kind == protocol::FrameKind::Binary) {
        d.metrics.messagesIn.fetch_add(1, std::memory_order_relaxed);
        d.handleBinary(*link, frame, now);
        return;
    }
    bool alive = true;
    bool any = false;
    protocol::forEachLine(frame, [&](std::string_view line) {
        if (!alive)
            return;
        any = true;
        d.metrics.messagesIn.fetch_add(1, std::memory_order_relaxed);
        alive = d.handle(*link, line, now);
    });
    // A frame with no message still costs the server: it counts as one, and a bad one, so
    // floods of empty frames or blank lines meet the same limits as any other.
    if (!any)
        d.handle(*link, "", now);
}

void Server::oversizeFrame(ConnectionId id) {
    auto& d = *impl_;
    if (auto* link = d.find(id))
        d.refuse(*link, ErrorCode::FrameTooLarge, "frame over the size limit");
}

void Server::closed(ConnectionId id) {
    auto& d = *impl_;
    if (auto* link = d.find(id))
        d.forget(*link);
}

void Server::http(const HttpRequest& request, HttpResponder respond) {
    const auto* handler = impl_->routes.find(request.path());
    if (!handler)
        return respond(HttpResponse{404, "text/plain", "not found\n"});
    (*handler)(request, std::move(respond));
}

void Server::tick() {
    auto& d = *impl_;
    const auto now = d.clock.now();
    std::vector<std::pair<ConnectionId, ErrorCode>> late;
    for (const auto& [id, link] : d.links) {
        if (link->stage == Link::Stage::Handshake &&
            now - link->openedAt > d.config.limits.handshakeTimeout)
            late.emplace_back(id, ErrorCode::HandshakeTimeout);
        else if (now - link->lastSeen > d.config.limits.idleTimeout)
            late.emplace_back(id, ErrorCode::IdleTimeout);
    }
    for (const auto& [id, code] : late)
        if (auto* link = d.find(id))
            d.refuse(*link, code, "timed out");
    for (const auto& [name, service] : d.services)
        service->tick(now);
    d.runPosted();
}

void Server::post(std::function<void()> work) {
    impl_->post(std::move(work));
}

std::size_t Server::runPosted() {
    return impl_->runPosted();
}

void Server::setWaker(std::function<void()> wake) {
    std::lock_guard lock(impl_->postedMutex);
    impl_->waker = std::move(wake);
}

SessionRevocations& Server::revocations() {
    return impl_->revocations;
}

void Server::shutdown() {
    auto& d = *impl_;
    while (!d.links.empty())
        d.refuse(*d.links.begin()->second, ErrorCode::ServerShutdown, "server stopping");
}

const Config& Server::config() const {
    return impl_->config;
}
Metrics& Server::metrics() {
    return impl_->metrics;
}
std::size_t Server::connectionCount() const {
    return impl_->links.size();
}
std::size_t Server::roomCount() const {
    return static_cast<std::size_t>(std::max<int64_t>(0, impl_->metrics.rooms.load()));
}

} // namespace server
