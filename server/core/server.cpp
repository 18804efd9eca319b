#include "server/core/server.h"

#include <array>
#include <atomic>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "server/core/log.h"
#include "server/core/rate_limiter.h"
#include "server/core/validation.h"
#include "server/services.h"

namespace server {

using protocol::ErrorCode;

namespace {

/// What waits for a connection's lane: a frame, or an event of its socket or of the core.
struct Item {
    enum class Kind { Frame, Closed, Oversize, Kick };
    Kind kind = Kind::Frame;
    protocol::FrameKind frameKind = protocol::FrameKind::Text;
    std::string bytes{}; ///< a frame's bytes, or why it is kicked
    ErrorCode code = ErrorCode::ServerShutdown;
    /// The rest of a frame whose earlier message moved the connection: already counted.
    bool rest = false;
};

/// The core's record of one connection; what the service keeps lives in `session`. Every field
/// but the inbox's belongs to the lane the connection is on (`lane`), which alone handles it.
struct Link : std::enable_shared_from_this<Link> {
    enum class Stage { Handshake, Ready };

    explicit Link(Peer p) : peer(std::move(p)) {}

    Peer peer;
    Stage stage = Stage::Handshake; ///< changes on lane 0 only (the hello)
    std::string service;            ///< the name its hello gave, once accepted
    std::unique_ptr<ServiceSession> session;
    Time openedAt{0};
    std::atomic<Time::rep> lastSeen{0}; ///< read by lane 0's tick wherever the link is
    RateLimiter rate;
    int protocolErrors = 0;
    bool gone = false; ///< ended: what still comes is ignored

    // The inbox: filled from any thread, emptied by the lane the connection is on.
    std::mutex inboxMutex;
    std::vector<Item> inbox;
    std::vector<Item> taken; ///< only the owning lane: what a run took, its memory kept
    int lane = 0;            ///< written by the owning lane under inboxMutex
    /// A run of the inbox is due or running on `lane`, or the link is moving there.
    bool scheduled = false;
    /// A move its lane's work asked for, handed over once that lane is done with the link.
    struct Move {
        int lane = 0;
        std::function<void()> arrive;
    };
    std::optional<Move> moving; ///< only the owning lane
};

/// Connections by id, in stripes so that threads looking up different ones rarely meet.
class LinkTable {
public:
    void add(ConnectionId id, std::shared_ptr<Link> link) {
        auto& stripe = stripeOf(id);
        const std::lock_guard lock(stripe.mutex);
        stripe.links.emplace(id, std::move(link));
    }
    std::shared_ptr<Link> find(ConnectionId id) {
        auto& stripe = stripeOf(id);
        const std::lock_guard lock(stripe.mutex);
        const auto it = stripe.links.find(id);
        return it == stripe.links.end() ? nullptr : it->second;
    }
    void erase(ConnectionId id) {
        std::shared_ptr<Link> last; // destroyed outside the lock
        auto& stripe = stripeOf(id);
        const std::lock_guard lock(stripe.mutex);
        const auto it = stripe.links.find(id);
        if (it != stripe.links.end()) {
            last = std::move(it->second);
            stripe.links.erase(it);
        }
    }
    std::vector<std::shared_ptr<Link>> all() {
        std::vector<std::shared_ptr<Link>> links;
        for (auto& stripe : stripes_) {
            const std::lock_guard lock(stripe.mutex);
            for (const auto& [id, link] : stripe.links)
                links.push_back(link);
        }
        return links;
    }
    std::size_t size() {
        std::size_t count = 0;
        for (auto& stripe : stripes_) {
            const std::lock_guard lock(stripe.mutex);
            count += stripe.links.size();
        }
        return count;
    }
    void clear() {
        for (auto& stripe : stripes_) {
            std::unordered_map<ConnectionId, std::shared_ptr<Link>> links;
            {
                const std::lock_guard lock(stripe.mutex);
                links.swap(stripe.links);
            }
        }
    }

private:
    struct Stripe {
        std::mutex mutex;
        std::unordered_map<ConnectionId, std::shared_ptr<Link>> links;
    };
    static constexpr std::size_t kStripes = 16;
    Stripe& stripeOf(ConnectionId id) { return stripes_[id % kStripes]; }
    std::array<Stripe, kStripes> stripes_;
};

} // namespace

struct Server::Impl {
    Impl(Config c, const Clock& k, TokenKey t)
        : config(std::move(c)), clock(k), key(t),
          revocations(config.dataDir.empty() ? std::filesystem::path()
                                             : SessionRevocations::fileIn(config.dataDir)),
          lanes(static_cast<std::size_t>(1 + std::max(1, config.roomLanes))) {}

    ~Impl() {
        // Sessions go before the services they belong to, with the lane work that holds them.
        links.clear();
        inlineQueue.clear();
        for (auto& lane : lanes) {
            lane.queue.clear();
            lane.running.clear();
        }
    }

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
            [this](int lane, std::function<void()> work) { postToLane(lane, std::move(work)); },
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

    // ---- lanes --------------------------------------------------------------------------------

    /// Work for a lane: a link whose inbox to run (no closure to allocate), or a function.
    struct Task {
        std::shared_ptr<Link> link;
        std::function<void()> work;
    };
    struct Lane {
        std::mutex mutex;
        std::vector<Task> queue;
        std::vector<Task> running; ///< only the lane's runner: kept to reuse its memory
    };

    bool inlineLanes() const { return !laneWaker; }

    void postToLane(int lane, std::function<void()> work) {
        postToLane(lane, Task{nullptr, std::move(work)});
    }
    void postToLane(int lane, Task task) {
        if (inlineLanes()) {
            // One thread runs every lane: in the order posted, never inside another's work.
            inlineQueue.push_back(std::move(task));
            runInline();
            return;
        }
        bool first = false;
        {
            auto& l = lanes.at(static_cast<std::size_t>(lane));
            const std::lock_guard lock(l.mutex);
            first = l.queue.empty();
            l.queue.push_back(std::move(task));
        }
        // One wake per batch: the run takes everything queued until then.
        if (first)
            laneWaker(lane);
    }

    void run(Task& task) {
        if (task.link)
            drain(task.link);
        else
            task.work();
    }

    void runInline() {
        if (inlineRunning)
            return;
        inlineRunning = true;
        while (!inlineQueue.empty()) {
            auto task = std::move(inlineQueue.front());
            inlineQueue.pop_front();
            run(task);
        }
        inlineRunning = false;
    }

    std::size_t runLane(int lane) {
        auto& l = lanes.at(static_cast<std::size_t>(lane));
        {
            const std::lock_guard lock(l.mutex);
            l.running.swap(l.queue);
        }
        for (auto& task : l.running)
            run(task);
        const auto count = l.running.size();
        l.running.clear();
        return count;
    }

    /// Hands an item to the connection's lane: run there in arrival order.
    void push(const std::shared_ptr<Link>& link, Item item) {
        int lane = 0;
        {
            const std::lock_guard lock(link->inboxMutex);
            link->inbox.push_back(std::move(item));
            if (link->scheduled)
                return;
            link->scheduled = true;
            lane = link->lane;
        }
        postToLane(lane, Task{link, {}});
    }

    /// Takes the link's turn when nothing waits for it (its inbox is then empty).
    static bool claim(Link& link) {
        const std::lock_guard lock(link.inboxMutex);
        if (link.scheduled)
            return false;
        link.scheduled = true;
        return true;
    }

    /// Runs the link's inbox on its lane until it is empty or the link moved away.
    void drain(const std::shared_ptr<Link>& link) {
        auto& items = link->taken;
        for (;;) {
            {
                const std::lock_guard lock(link->inboxMutex);
                if (link->inbox.empty()) {
                    link->scheduled = false;
                    return;
                }
                items.swap(link->inbox);
            }
            for (std::size_t i = 0; i < items.size(); ++i) {
                auto rest = process(*link, items[i]);
                if (link->moving) {
                    keepForNextLane(*link, std::move(rest), items, i + 1);
                    items.clear();
                    return handOff(link);
                }
            }
            items.clear();
        }
    }

    /// Moved: what is left waits, in order, for the lane it went to.
    static void keepForNextLane(Link& link, std::optional<Item> rest, std::vector<Item>& items,
                                std::size_t from) {
        std::vector<Item> kept;
        if (rest)
            kept.push_back(std::move(*rest));
        for (auto i = from; i < items.size(); ++i)
            kept.push_back(std::move(items[i]));
        const std::lock_guard lock(link.inboxMutex);
        for (auto& item : link.inbox)
            kept.push_back(std::move(item));
        link.inbox.swap(kept);
    }

    /// Moves the link to another lane; called on its lane while it is handled there. Frames
    /// that come from now on wait in the inbox; the move itself goes once this lane is done.
    static void move(Link& link, int lane, std::function<void()> arrive) {
        {
            const std::lock_guard lock(link.inboxMutex);
            link.lane = lane;
        }
        link.moving = Link::Move{lane, std::move(arrive)};
    }

    /// The old lane is done with the link: the new one takes it, arrival first.
    void handOff(const std::shared_ptr<Link>& link) {
        auto move = std::move(*link->moving);
        link->moving.reset();
        postToLane(move.lane, [this, link, arrive = std::move(move.arrive)] {
            arrive();
            if (link->moving)
                return handOff(link); // turned away at once
            drain(link);
        });
    }

    /// Runs one item on the link's lane; returns the rest of a frame when a message of it
    /// moved the connection.
    std::optional<Item> process(Link& link, const Item& item) {
        return process(link, item.kind, item.frameKind, item.bytes, item.code, item.rest);
    }
    std::optional<Item> process(Link& link, Item::Kind kind, protocol::FrameKind frameKind,
                                std::string_view bytes, ErrorCode code, bool rest = false) {
        if (link.gone)
            return std::nullopt;
        switch (kind) {
        case Item::Kind::Frame:
            return frame(link, frameKind, bytes, rest);
        case Item::Kind::Closed:
            end(link);
            break;
        case Item::Kind::Oversize:
            refuse(link, ErrorCode::FrameTooLarge, "frame over the size limit");
            break;
        case Item::Kind::Kick:
            refuse(link, code, std::string(bytes));
            break;
        }
        return std::nullopt;
    }

    std::optional<Item> frame(Link& link, protocol::FrameKind kind, std::string_view frame,
                              bool rest) {
        if (!rest) {
            metrics.bytesIn.fetch_add(frame.size(), std::memory_order_relaxed);
            if (frame.size() > config.limits.maxFrameBytes) {
                refuse(link, ErrorCode::FrameTooLarge, "frame over the size limit");
                return std::nullopt;
            }
        }
        const auto now = clock.now();
        link.lastSeen.store(now.count(), std::memory_order_relaxed);
        if (kind == protocol::FrameKind::Binary) {
            metrics.messagesIn.fetch_add(1, std::memory_order_relaxed);
            handleBinary(link, frame, now);
            return std::nullopt;
        }
        const int lane = link.lane;
        bool alive = true;
        bool any = false;
        std::optional<Item> left;
        protocol::forEachLine(frame, [&](std::string_view line) {
            if (!alive)
                return;
            if (link.lane != lane) {
                // A message before this one moved the connection: the rest is read there.
                if (!left) {
                    const auto from = static_cast<std::size_t>(line.data() - frame.data());
                    left = Item{Item::Kind::Frame, kind, std::string(frame.substr(from)),
                                ErrorCode::ServerShutdown, true};
                }
                return;
            }
            any = true;
            metrics.messagesIn.fetch_add(1, std::memory_order_relaxed);
            alive = handle(link, line, now);
        });
        // A frame with no message still costs the server: it counts as one, and a bad one, so
        // floods of empty frames or blank lines meet the same limits as any other.
        if (!any && !rest)
            handle(link, "", now);
        return left;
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
    std::vector<Lane> lanes;
    std::function<void(int)> laneWaker;
    std::deque<Task> inlineQueue;
    bool inlineRunning = false;
    std::map<std::string, std::unique_ptr<Service>, std::less<>> services;
    HttpRoutes routes;
    LinkTable links;
    std::map<std::pair<std::string, std::string>, int> connectionsPerUser; // (service, user)
    std::atomic<ConnectionId> nextId{1};
    static constexpr Time::rep kNoDeadline = std::numeric_limits<Time::rep>::max();
    /// Until this time (clock ticks) no connection can be due for a time-out.
    std::atomic<Time::rep> nextDeadline{kNoDeadline};

    /// Kicks the connections whose hello or whose next frame is overdue. Deadlines only move
    /// later (frames push lastSeen on), so until the earliest one found by the last look nothing
    /// can be due and the table is left alone; a new connection brings that time forward.
    void kickTimedOut(Time now) {
        if (now.count() <= nextDeadline.load(std::memory_order_acquire))
            return;
        // Reset before the look: a connection opened during it lowers the time again.
        nextDeadline.store(kNoDeadline, std::memory_order_release);
        Time::rep earliest = kNoDeadline;
        for (const auto& link : links.all()) {
            const bool greeted = link->stage == Link::Stage::Ready;
            const Time lastSeen(link->lastSeen.load(std::memory_order_relaxed));
            const Time handshakeDue = link->openedAt + config.limits.handshakeTimeout;
            const Time idleDue = lastSeen + config.limits.idleTimeout;
            if (!greeted && now > handshakeDue) {
                push(link, Item{Item::Kind::Kick, {}, "timed out", ErrorCode::HandshakeTimeout});
            } else if (now > idleDue) {
                push(link, Item{Item::Kind::Kick, {}, "timed out", ErrorCode::IdleTimeout});
            } else {
                const Time due = greeted ? idleDue : std::min(handshakeDue, idleDue);
                earliest = std::min(earliest, due.count());
                continue;
            }
            // Kicked: looked at again every tick until it is gone, as before.
            earliest = std::min(earliest, now.count());
        }
        lowerNextDeadline(earliest);
    }

    /// No connection is due before `due`.
    void lowerNextDeadline(Time::rep due) {
        auto current = nextDeadline.load(std::memory_order_relaxed);
        while (due < current &&
               !nextDeadline.compare_exchange_weak(current, due, std::memory_order_acq_rel)) {
        }
    }

    /// Forgets the connection, on lane 0: its user's count and its place in the table.
    void forget(ConnectionId id, bool ready, const std::string& service, const std::string& user) {
        if (ready) {
            const auto key = std::make_pair(service, user);
            if (--connectionsPerUser[key] <= 0)
                connectionsPerUser.erase(key);
        }
        metrics.connectionsOpen.fetch_sub(1, std::memory_order_relaxed);
        links.erase(id);
    }

    /// Ends the connection on its lane: its service session ends (out of rooms, lobby and
    /// presence), and lane 0 forgets it.
    void end(Link& link) {
        if (link.gone)
            return;
        link.gone = true;
        const bool ready = link.stage == Link::Stage::Ready;
        if (ready) {
            link.session->closed();
            link.session.reset();
        }
        const auto id = link.peer.id();
        if (link.lane == 0)
            return forget(id, ready, link.service, link.peer.user());
        postToLane(0, [this, id, ready, service = link.service, user = link.peer.user()] {
            forget(id, ready, service, user);
        });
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
        end(link);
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
        // A connection says hello on lane 0, where it starts; every check runs before any state
        // is touched.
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
                hello(link, *h);
                return !link.gone;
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
        return !link.gone;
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
    const auto id = d.nextId.fetch_add(1);
    auto link =
        std::make_shared<Link>(Peer(id, std::move(connection), std::move(peerAddress), d.metrics));
    link->openedAt = now;
    link->lastSeen.store(now.count());
    link->rate = RateLimiter(d.config.limits.messagesPerSecond, d.config.limits.messageBurst, now);
    // The peer lives inside its link.
    link->peer.setMover([raw = link.get()](int lane, std::function<void()> arrive) {
        Impl::move(*raw, lane, std::move(arrive));
    });
    const Time firstDue =
        now + std::min<Time>(d.config.limits.handshakeTimeout, d.config.limits.idleTimeout);
    d.links.add(id, std::move(link));
    // After the add: a tick whose look missed the connection still finds the time lowered.
    d.lowerNextDeadline(firstDue.count());
    d.metrics.connectionsOpen.fetch_add(1, std::memory_order_relaxed);
    d.metrics.connectionsTotal.fetch_add(1, std::memory_order_relaxed);
    return id;
}

void Server::receive(ConnectionId id, protocol::FrameKind kind, std::string_view frame) {
    auto& d = *impl_;
    auto link = d.links.find(id);
    if (!link)
        return;
    if (d.inlineLanes() && !d.inlineRunning && d.claim(*link)) {
        // One thread runs everything and nothing waits for this link: the frame is read where
        // it lies, and what it posts runs after it.
        d.inlineRunning = true;
        auto rest = d.process(*link, Item::Kind::Frame, kind, frame, ErrorCode::ServerShutdown);
        d.inlineRunning = false;
        std::vector<Item> none;
        if (link->moving) {
            Impl::keepForNextLane(*link, std::move(rest), none, 0);
            d.handOff(link);
        } else {
            d.drain(link);
        }
        d.runInline();
        return;
    }
    d.push(link, Item{Item::Kind::Frame, kind, std::string(frame)});
}

void Server::oversizeFrame(ConnectionId id) {
    auto& d = *impl_;
    if (auto link = d.links.find(id))
        d.push(link, Item{.kind = Item::Kind::Oversize});
}

void Server::closed(ConnectionId id) {
    auto& d = *impl_;
    if (auto link = d.links.find(id))
        d.push(link, Item{.kind = Item::Kind::Closed});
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
    d.kickTimedOut(now);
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
    for (const auto& link : d.links.all())
        d.push(link, Item{Item::Kind::Kick, {}, "server stopping", ErrorCode::ServerShutdown});
}

int Server::lanes() const {
    return static_cast<int>(impl_->lanes.size());
}

void Server::setLaneWaker(std::function<void(int lane)> wake) {
    impl_->laneWaker = std::move(wake);
}

std::size_t Server::runLane(int lane) {
    return impl_->runLane(lane);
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
