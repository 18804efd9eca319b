#include "server/core/server.h"

#include <map>
#include <vector>

#include "server/chat/chat_service.h"
#include "server/core/log.h"
#include "server/core/session.h"
#include "server/core/validation.h"
#include "server/rooms/room_service.h"

namespace server {

using protocol::ErrorCode;

struct Server::Impl {
    Impl(Config c, const Clock& k, TokenKey t)
        : config(std::move(c)), clock(k), key(t), rooms(config, metrics), chat(config, metrics) {}

    Config config;
    const Clock& clock;
    TokenKey key;
    Metrics metrics;
    RoomService rooms;
    ChatService chat;
    std::map<ConnectionId, std::unique_ptr<Session>> sessions;
    std::map<std::pair<int, std::string>, int> connectionsPerUser; // (service, user) -> count
    ConnectionId nextId = 1;

    Session* find(ConnectionId id) {
        const auto it = sessions.find(id);
        return it == sessions.end() ? nullptr : it->second.get();
    }

    /// Forgets the session: out of every room, the lobby and presence.
    void forget(Session& session) {
        if (session.stage == Session::Stage::Ready) {
            if (session.service == protocol::Service::Rooms)
                rooms.drop(session);
            else
                chat.drop(session);
            const auto key = std::make_pair(static_cast<int>(session.service), session.user);
            if (--connectionsPerUser[key] <= 0)
                connectionsPerUser.erase(key);
        }
        metrics.connectionsOpen.fetch_sub(1, std::memory_order_relaxed);
        sessions.erase(session.id);
    }

    /// Tells the client why and closes its connection; nothing it sent later is read.
    void refuse(Session& session, ErrorCode code, std::string message, std::string op = {}) {
        metrics.errors.fetch_add(1, std::memory_order_relaxed);
        log::info("connection_refused", {{"conn", std::to_string(session.id)},
                                         {"user", session.user},
                                         {"addr", session.address},
                                         {"code", std::string(protocol::errorName(code))}});
        session.send(protocol::Error{code, std::move(message), std::move(op), true});
        auto link = session.link;
        forget(session);
        link->close();
    }

    void hello(Session& session, const protocol::Hello& hello) {
        // Every check runs before any state is touched.
        if (!isValidUserId(hello.user))
            return refuse(session, ErrorCode::BadField,
                          "a user id has 1 to 64 letters, digits or _-.@", "hello");
        session.user = hello.user; // for the log lines of a refusal; the session ends with it
        if (!isValidVersion(hello.version))
            return refuse(session, ErrorCode::VersionMismatch, "bad application version", "hello");
        const auto verdict =
            verifyToken(key, hello.token, hello.user, kMultiplayerPurpose, clock.unixSeconds());
        if (const auto* code = std::get_if<ErrorCode>(&verdict))
            return refuse(session, *code,
                          std::string("token refused: ") + std::string(protocol::errorName(*code)),
                          "hello");
        const auto userKey = std::make_pair(static_cast<int>(hello.service), hello.user);
        auto& count = connectionsPerUser[userKey];
        if (count >= config.limits.connectionsPerUser) {
            if (count == 0)
                connectionsPerUser.erase(userKey);
            return refuse(session, ErrorCode::TooManyConnections,
                          "too many connections for this user", "hello");
        }
        ++count;
        session.stage = Session::Stage::Ready;
        session.service = hello.service;
        session.user = hello.user;
        session.version = hello.version;
        log::debug("connection_ready",
                   {{"conn", std::to_string(session.id)},
                    {"user", session.user},
                    {"addr", session.address},
                    {"service", hello.service == protocol::Service::Chat ? "chat" : "rooms"}});
        session.send(protocol::Welcome{session.user});
        if (session.service == protocol::Service::Chat)
            chat.attach(session);
    }

    /// Handles one message; false when the session was closed by it.
    bool handle(Session& session, std::string_view line, Time now) {
        if (!session.rate.take(now)) {
            refuse(session, ErrorCode::RateLimited, "too many messages");
            return false;
        }
        auto decoded = protocol::decodeClientMessage(line);
        if (auto* error = std::get_if<protocol::DecodeError>(&decoded)) {
            if (session.stage == Session::Stage::Handshake) {
                refuse(session, ErrorCode::NotAuthenticated, "the first message must be hello");
                return false;
            }
            metrics.errors.fetch_add(1, std::memory_order_relaxed);
            if (++session.protocolErrors > config.limits.maxProtocolErrors) {
                refuse(session, error->code, "too many bad messages: " + error->message, error->op);
                return false;
            }
            session.send(protocol::Error{error->code, error->message, error->op, false});
            return true;
        }
        const auto& message = std::get<protocol::ClientMessage>(decoded);
        if (session.stage == Session::Stage::Handshake) {
            if (const auto* h = std::get_if<protocol::Hello>(&message)) {
                const auto id = session.id;
                hello(session, *h);
                return find(id) != nullptr;
            }
            refuse(session, ErrorCode::NotAuthenticated, "the first message must be hello",
                   std::string(protocol::opName(message)));
            return false;
        }
        if (std::holds_alternative<protocol::Hello>(message)) {
            session.send(protocol::Error{ErrorCode::AlreadyAuthenticated, "already said hello",
                                         "hello", false});
            return true;
        }
        if (std::holds_alternative<protocol::Ping>(message)) {
            session.send(protocol::Pong{});
            return true;
        }
        if (session.service == protocol::Service::Rooms)
            rooms.handle(session, message, now);
        else
            chat.handle(session, message);
        return true;
    }
};

Server::Server(Config config, const Clock& clock, TokenKey key)
    : impl_(std::make_unique<Impl>(std::move(config), clock, key)) {}

Server::~Server() = default;

ConnectionId Server::open(std::shared_ptr<Connection> connection, std::string peerAddress) {
    auto& d = *impl_;
    const auto now = d.clock.now();
    auto session = std::make_unique<Session>();
    session->id = d.nextId++;
    session->link = std::move(connection);
    session->address = std::move(peerAddress);
    session->metrics = &d.metrics;
    session->openedAt = now;
    session->lastSeen = now;
    session->rate =
        RateLimiter(d.config.limits.messagesPerSecond, d.config.limits.messageBurst, now);
    const auto id = session->id;
    d.sessions.emplace(id, std::move(session));
    d.metrics.connectionsOpen.fetch_add(1, std::memory_order_relaxed);
    d.metrics.connectionsTotal.fetch_add(1, std::memory_order_relaxed);
    return id;
}

void Server::receive(ConnectionId id, std::string_view frame) {
    auto& d = *impl_;
    auto* session = d.find(id);
    if (!session)
        return;
    d.metrics.bytesIn.fetch_add(frame.size(), std::memory_order_relaxed);
    if (frame.size() > d.config.limits.maxFrameBytes) {
        d.refuse(*session, ErrorCode::FrameTooLarge, "frame over the size limit");
        return;
    }
    const auto now = d.clock.now();
    session->lastSeen = now;
    bool alive = true;
    bool any = false;
    protocol::forEachLine(frame, [&](std::string_view line) {
        if (!alive)
            return;
        any = true;
        d.metrics.messagesIn.fetch_add(1, std::memory_order_relaxed);
        alive = d.handle(*session, line, now);
    });
    // A frame with no message still costs the server: it counts as one, and a bad one, so
    // floods of empty frames or blank lines meet the same limits as any other.
    if (!any)
        d.handle(*session, "", now);
}

void Server::oversizeFrame(ConnectionId id) {
    auto& d = *impl_;
    if (auto* session = d.find(id))
        d.refuse(*session, ErrorCode::FrameTooLarge, "frame over the size limit");
}

void Server::closed(ConnectionId id) {
    auto& d = *impl_;
    if (auto* session = d.find(id))
        d.forget(*session);
}

void Server::tick() {
    auto& d = *impl_;
    const auto now = d.clock.now();
    std::vector<std::pair<ConnectionId, ErrorCode>> late;
    for (const auto& [id, session] : d.sessions) {
        if (session->stage == Session::Stage::Handshake &&
            now - session->openedAt > d.config.limits.handshakeTimeout)
            late.emplace_back(id, ErrorCode::HandshakeTimeout);
        else if (now - session->lastSeen > d.config.limits.idleTimeout)
            late.emplace_back(id, ErrorCode::IdleTimeout);
    }
    for (const auto& [id, code] : late)
        if (auto* session = d.find(id))
            d.refuse(*session, code, "timed out");
    d.rooms.tick(now);
}

void Server::shutdown() {
    auto& d = *impl_;
    while (!d.sessions.empty())
        d.refuse(*d.sessions.begin()->second, ErrorCode::ServerShutdown, "server stopping");
}

const Config& Server::config() const {
    return impl_->config;
}
Metrics& Server::metrics() {
    return impl_->metrics;
}
std::size_t Server::connectionCount() const {
    return impl_->sessions.size();
}
std::size_t Server::roomCount() const {
    return impl_->rooms.roomCount();
}

} // namespace server
