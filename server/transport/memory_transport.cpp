/*
 * Connects pipes of the in-memory network to a Server. On the main address, accept() gives the
 * core a Link to send through and passes arriving frames to receive(). On the HTTP address,
 * serveHttp() parses each message and calls Server::http, whose replies gather in the
 * mutex-guarded Answers until sendAnswers() puts them on their pipes, right after the request or
 * after a tick. Pipe handlers and the timer hold Impl weakly, so they do nothing once the
 * transport is gone.
 */
#include "server/transport/memory_transport.h"

#include <deque>
#include <map>
#include <mutex>
#include <sstream>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace server {

int64_t MemoryNetworkClock::unixSeconds() const {
    // Part seconds are cut off: at 2500 ms of network time this gives unixStart_ + 2.
    return unixStart_ + std::chrono::duration_cast<std::chrono::seconds>(network_.now()).count();
}

// Must be owned by a shared_ptr before accept(), acceptHttp() or scheduleTick() runs, as each
// calls shared_from_this().
struct MemoryTransport::Impl : std::enable_shared_from_this<Impl> {
    Impl(Server& s, net::MemoryNetwork& n, std::string a)
        : server(s), network(n), address(std::move(a)) {}

    /// The core's handle on one pipe.
    class Link final : public Connection {
    public:
        Link(std::shared_ptr<net::MemoryEndpoint> endpoint, Metrics& metrics)
            : endpoint_(std::move(endpoint)), metrics_(metrics) {}
        void send(protocol::FrameKind kind, SharedFrame frame) override {
            // Counts the frame's own bytes, not the length of the string toMemoryFrame() makes of
            // it.
            metrics_.bytesOut.fetch_add(frame->size(), std::memory_order_relaxed);
            endpoint_->send(protocol::toMemoryFrame(kind, *frame));
        }
        void close() override { endpoint_->close(); }

    private:
        std::shared_ptr<net::MemoryEndpoint> endpoint_;
        Metrics& metrics_;
    };

    void accept(const std::shared_ptr<net::MemoryEndpoint>& endpoint) {
        // Opened before the handlers are set, because both need the id to tell the core which
        // connection they speak for.
        const auto id = server.open(std::make_shared<Link>(endpoint, server.metrics()),
                                    endpoint->clientAddress());
        std::weak_ptr<Impl> weak = shared_from_this();
        endpoint->setHandlers(
            [weak, id](const std::string& frame) {
                if (auto self = weak.lock()) {
                    const auto [kind, bytes] = protocol::fromMemoryFrame(frame);
                    self->server.receive(id, kind, bytes);
                }
            },
            [weak, id] {
                if (auto self = weak.lock())
                    self->server.closed(id);
            });
    }

    // ---- HTTP: one request per message on a pipe, one answer per message back ----------------

    /// Answers handed back by responders, which may run later and on a store's thread.
    struct Answers {
        std::mutex mutex;
        // The pipe is held weakly: if it has gone by the time its answer is sent, the answer is
        // dropped.
        std::deque<std::pair<std::weak_ptr<net::MemoryEndpoint>, std::string>> ready;
    };

    void acceptHttp(const std::shared_ptr<net::MemoryEndpoint>& endpoint) {
        // Impl owns the endpoint through httpPipes, so strong references in the endpoint's
        // handlers would close a cycle and neither would be freed.
        std::weak_ptr<Impl> weak = shared_from_this();
        std::weak_ptr<net::MemoryEndpoint> weakEndpoint = endpoint;
        httpPipes.emplace(endpoint.get(), endpoint); // the server's end lives until it closes
        endpoint->setHandlers(
            [weak, weakEndpoint](const std::string& text) {
                if (auto self = weak.lock())
                    self->serveHttp(weakEndpoint, text);
            },
            [weak, key = endpoint.get()] {
                // The raw pointer serves only as a map key and is not dereferenced.
                if (auto self = weak.lock())
                    self->httpPipes.erase(key);
            });
    }

    void serveHttp(const std::weak_ptr<net::MemoryEndpoint>& endpoint, const std::string& text) {
        namespace http = boost::beast::http;
        http::request_parser<http::string_body> parser;
        // Lets the parser carry on past a finished header while input remains; the loop below also
        // copes with a put() that stops early.
        parser.eager(true);
        parser.body_limit(server.config().limits.maxHttpBodyBytes);
        boost::beast::error_code ec;
        // put() takes a message in pieces: the header, then the body.
        std::size_t used = 0;
        // Ends on an error, a whole request or the end of the text. A body announced as 10 bytes
        // with only 4 present uses up the text without is_done(), and so closes the pipe. Bytes
        // after a whole request are not read.
        while (!ec && !parser.is_done() && used < text.size())
            used += parser.put(boost::asio::buffer(text.data() + used, text.size() - used), ec);
        if (ec || !parser.is_done()) {
            // Not a whole request: the pipe is of no further use, as a socket would not be.
            if (auto open = endpoint.lock()) {
                open->close();
                // Erased here as well as in the close handler; erasing a key that is already gone
                // does nothing.
                httpPipes.erase(open.get());
            }
            return;
        }
        auto request = parser.release();
        // Method and target are views into the request, so they are copied. Only the body is moved
        // out, which leaves the header fields intact for the loop below.
        HttpRequest core{std::string(request.method_string()), std::string(request.target()),
                         std::move(request.body())};
        for (const auto& field : request)
            core.headers.emplace_back(field.name_string(), field.value());
        if (auto open = endpoint.lock())
            core.peerAddress = open->clientAddress(); // rate limits count per address
        // Read now, since the request ends with this call and the responder may run later.
        const bool keepAlive = request.keep_alive();
        // Captures Answers by shared_ptr and not Impl, so a late reply still has somewhere to go
        // after the transport is destroyed. It only queues text and leaves the pipe to
        // sendAnswers().
        server.http(core, [answers = answers, endpoint, keepAlive](HttpResponse answer) {
            http::response<http::string_body> response;
            response.version(11);
            response.result(static_cast<http::status>(answer.status));
            response.set(http::field::server, "marbolt-server");
            response.set(http::field::content_type, answer.contentType);
            // set() replaces a field of the same name, so an answer's own header wins over the two
            // set above.
            for (const auto& [name, value] : answer.headers)
                response.set(name, value);
            response.keep_alive(keepAlive);
            response.body() = std::move(answer.body);
            // Derives Content-Length from the body, so it must come after the body is set.
            response.prepare_payload();
            std::ostringstream out;
            out << response;
            std::lock_guard lock(answers->mutex);
            answers->ready.emplace_back(endpoint, out.str());
        });
        // Sends what was answered inside the http() call; later answers wait for the next tick.
        sendAnswers();
    }

    /// Sends the answers that are ready, on the network's thread.
    void sendAnswers() {
        std::deque<std::pair<std::weak_ptr<net::MemoryEndpoint>, std::string>> ready;
        {
            // The lock covers only the swap, so a responder on another thread is not held up while
            // the pipes are written.
            std::lock_guard lock(answers->mutex);
            ready.swap(answers->ready);
        }
        for (auto& [endpoint, text] : ready)
            if (auto open = endpoint.lock())
                open->send(std::move(text));
    }

    void scheduleTick() {
        std::weak_ptr<Impl> weak = shared_from_this();
        // Each timer fires once and the callback sets the next, so `timer` holds the latest id for
        // the destructor to cancel. Answers go out after tick(), so those it produced leave in the
        // same round.
        timer = network.schedule(tickInterval, [weak] {
            if (auto self = weak.lock()) {
                self->server.tick();
                self->sendAnswers();
                self->scheduleTick();
            }
        });
    }

    Server& server;
    net::MemoryNetwork& network;
    std::string address;
    std::chrono::milliseconds tickInterval{20};
    net::MemoryNetwork::TimerId timer = 0;
    // Shared with the responders, which may outlive Impl.
    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
    std::map<const net::MemoryEndpoint*, std::shared_ptr<net::MemoryEndpoint>> httpPipes;
};

MemoryTransport::MemoryTransport(Server& server, net::MemoryNetwork& network, std::string address,
                                 std::chrono::milliseconds tickInterval)
    : impl_(std::make_shared<Impl>(server, network, std::move(address))) {
    // Must be set before scheduleTick() below, which reads it for the first timer.
    impl_->tickInterval = tickInterval;
    std::weak_ptr<Impl> weak = impl_;
    network.listen(impl_->address, [weak](const std::shared_ptr<net::MemoryEndpoint>& endpoint) {
        if (auto self = weak.lock())
            self->accept(endpoint);
    });
    network.listen(net::memoryHttpAddress(impl_->address),
                   [weak](const std::shared_ptr<net::MemoryEndpoint>& endpoint) {
                       if (auto self = weak.lock())
                           self->acceptHttp(endpoint);
                   });
    impl_->scheduleTick();
}

// Stops new pipes and the tick. Connections already accepted are not closed here; frames that
// reach them later find the weak reference empty and are ignored.
MemoryTransport::~MemoryTransport() {
    impl_->network.unlisten(impl_->address);
    impl_->network.unlisten(net::memoryHttpAddress(impl_->address));
    impl_->network.cancel(impl_->timer);
}

// Members are built in the order they are declared: the clock and key exist before the server that
// takes them, and the transport comes last, so it is destroyed first, while server and network
// still live.
MemoryServer::MemoryServer(net::MemoryNetwork& n, std::string address, Config config, TokenKey k,
                           const ServiceTable& services, std::chrono::milliseconds tickInterval)
    : network(n), clock(n), key(k), server(std::move(config), clock, key, services),
      transport(server, n, std::move(address), tickInterval) {}

std::string MemoryServer::tokenFor(std::string_view user) const {
    // Uses the server's own key and clock, so expiry follows virtual time: a token made at
    // 1800000000 runs until 1800003600.
    return signToken(key, user, kMultiplayerPurpose, clock.unixSeconds() + 3600);
}

} // namespace server
