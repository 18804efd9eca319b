#include "server/transport/websocket_server.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "server/core/log.h"
#include "server/transport/outgoing_frames.h"
#include "server/transport/pre_hello_sockets.h"

namespace server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Strand = asio::strand<asio::io_context::executor_type>;
/// A socket whose handlers all run on one strand.
using Socket = asio::basic_stream_socket<tcp, Strand>;
using Stream = beast::basic_stream<tcp, Strand>;

/// The peer's IP address; an IPv4 client of a dual-stack socket counts under its IPv4 address.
std::string peerAddress(const Socket& socket) {
    beast::error_code ec;
    auto address = socket.remote_endpoint(ec).address();
    if (ec)
        return {};
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address.to_string();
}

/// Errors that are part of a normal end of a connection.
bool expected(const beast::error_code& ec) {
    return ec == asio::error::operation_aborted || ec == websocket::error::closed ||
           ec == asio::error::eof || ec == asio::error::connection_reset ||
           ec == beast::error::timeout || ec == asio::error::broken_pipe;
}

} // namespace

struct WebSocketServer::Impl : std::enable_shared_from_this<Impl> {
    Impl(Server& c, WebSocketOptions o)
        : core(c), options(std::move(o)), io(std::max(1, options.threads)),
          coreStrand(asio::make_strand(io)), acceptor(io), acceptPause(io), tickTimer(coreStrand),
          preHello(core.config().limits.maxPreHelloSockets,
                   core.config().limits.maxPreHelloSocketsPerAddress) {
        const tcp::endpoint endpoint(asio::ip::make_address(options.bind), options.port);
        acceptor.open(endpoint.protocol());
        acceptor.set_option(asio::socket_base::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen(asio::socket_base::max_listen_connections);
    }

    // ---- one WebSocket connection ------------------------------------------------------------
    /// Every handler of a connection (reads, writes, close and the stream's own timers) runs on
    /// the strand its socket was accepted on; with one I/O thread that is the core's strand.
    class Session final : public Connection,
                          public PreHelloSockets::Holder,
                          public std::enable_shared_from_this<Session> {
    public:
        Session(std::shared_ptr<Impl> owner, Socket socket, PreHelloSockets::Id preHelloId,
                std::string peer)
            : owner_(std::move(owner)), strand_(socket.get_executor()), ws_(std::move(socket)),
              out_(owner_->options.maxQueuedBytes), preHelloId_(preHelloId),
              peer_(std::move(peer)) {
            owner_->socketOpened();
        }
        ~Session() override {
            owner_->preHello.release(preHelloId_);
            owner_->socketClosed();
        }

        template <class Request> void accept(Request request) {
            ws_.set_option(websocket::stream_base::timeout{std::chrono::seconds(5),
                                                           websocket::stream_base::none(), false});
            ws_.read_message_max(owner_->core.config().limits.maxFrameBytes);
            ws_.next_layer().set_option(tcp::no_delay(true));
            ws_.async_accept(request, asio::bind_executor(strand_, [self = shared_from_this()](
                                                                       beast::error_code ec) {
                                 if (ec)
                                     return;
                                 self->opened();
                             }));
        }

        void send(protocol::FrameKind kind, SharedFrame frame) override {
            // With one I/O thread the session shares the core's strand: no hop per delivery.
            if (strand_.running_in_this_thread())
                return queue(kind, std::move(frame));
            // From the core's strand: frames wait in the inbox, and one hop to the socket's
            // strand takes all that came meanwhile, in the order they came.
            bool first = false;
            {
                const std::lock_guard lock(inboxMutex_);
                first = inbox_.empty();
                inbox_.push_back({kind, std::move(frame)});
            }
            if (first)
                asio::post(strand_, [self = shared_from_this()] { self->takeInbox(); });
        }

        void close() override {
            asio::post(strand_, [self = shared_from_this()] { self->closeAfterQueued(); });
        }

        void ready() override { owner_->preHello.release(preHelloId_); }

        /// Too many sockets without a hello: this one, the oldest of its kind, goes.
        void evict() override {
            asio::post(strand_, [self = shared_from_this()] {
                // At stop the core says goodbye to every socket it knows; one it does not know
                // yet is closed when it opens.
                if (self->owner_->stopping)
                    return;
                self->owner_->core.metrics().preHelloDropped.fetch_add(1,
                                                                       std::memory_order_relaxed);
                log::info("pre_hello_dropped",
                          {{"conn", std::to_string(self->id_)}, {"addr", self->peer_}});
                self->drop();
            });
        }

    private:
        void takeInbox() {
            {
                const std::lock_guard lock(inboxMutex_);
                taken_.swap(inbox_);
            }
            for (auto& [kind, frame] : taken_)
                queue(kind, std::move(frame));
            taken_.clear();
        }

        void closeAfterQueued() {
            if (closing_ || gone_)
                return;
            closing_ = true;
            // What was queued before the close goes out first.
            if (!writing_ && !flushPending_)
                sendClose();
        }

        void queue(protocol::FrameKind kind, SharedFrame frame) {
            if (closing_ || gone_)
                return;
            const auto size = frame->size();
            if (!out_.push(kind, std::move(frame))) {
                // Whatever it has not read is lost anyway: the memory goes back at once.
                owner_->core.metrics().slowReadersDropped.fetch_add(1, std::memory_order_relaxed);
                log::warn("slow_reader_dropped",
                          {{"conn", std::to_string(id_)},
                           {"held_bytes", std::to_string(out_.heldBytes() + size)},
                           {"limit_bytes", std::to_string(owner_->options.maxQueuedBytes)}});
                out_.clear();
                drop();
                return;
            }
            // Flush after the handlers already queued: under load they add to this batch,
            // idle there are none and the write goes at once.
            if (!writing_ && !flushPending_) {
                flushPending_ = true;
                asio::post(strand_, [self = shared_from_this()] {
                    self->flushPending_ = false;
                    if (self->writing_ || self->gone_)
                        return;
                    if (self->out_.hasQueued())
                        self->write();
                    else if (self->closing_)
                        self->sendClose();
                });
            }
        }

        void opened() {
            asio::dispatch(owner_->coreStrand, [self = shared_from_this()] {
                // Opened after the core said goodbye to everyone: this one goes too.
                if (self->owner_->stopping)
                    return asio::dispatch(self->strand_, [self] { self->closeAfterQueued(); });
                self->id_ = self->owner_->core.open(self, self->peer_);
                asio::dispatch(self->strand_, [self] { self->read(); });
            });
        }

        void read() {
            // The buffer is prepared before the wait: a player between messages (most of them,
            // most of the time) holds a small one; the rest of a larger message grows it.
            const std::size_t limit = buffer_.size() == 0 ? kFirstReadBytes : kMaxReadBytes;
            ws_.async_read_some(
                buffer_, limit,
                asio::bind_executor(
                    strand_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        if (ec)
                            return self->readFailed(ec);
                        if (!self->ws_.is_message_done())
                            return self->read();
                        const auto kind = self->ws_.got_binary() ? protocol::FrameKind::Binary
                                                                 : protocol::FrameKind::Text;
                        // The core copies the bytes only when they wait for another lane.
                        const auto data = self->buffer_.data();
                        self->owner_->core.receive(
                            self->id_, kind,
                            std::string_view(static_cast<const char*>(data.data()), data.size()));
                        self->buffer_.consume(self->buffer_.size());
                        if (self->buffer_.capacity() > kKeptReadBytes)
                            self->buffer_.shrink_to_fit(); // a large message leaves no large buffer
                        self->read();
                    }));
        }

        void readFailed(const beast::error_code& ec) {
            const auto id = id_;
            auto owner = owner_;
            if (ec == websocket::error::message_too_big) {
                owner->core.oversizeFrame(id);
            } else if (!expected(ec)) {
                log::debug("read_failed", {{"conn", std::to_string(id)}, {"error", ec.message()}});
            }
            gone_ = true;
            owner->core.closed(id);
        }

        void write() {
            // Queued text frames go out as one message: one system call for a burst of events.
            writing_ = true;
            protocol::FrameKind kind{};
            const auto message = out_.take(kind);
            ws_.binary(kind == protocol::FrameKind::Binary);
            owner_->core.metrics().bytesOut.fetch_add(message.size(), std::memory_order_relaxed);
            ws_.async_write(asio::buffer(message.data(), message.size()),
                            asio::bind_executor(strand_, [self = shared_from_this()](
                                                             beast::error_code ec, std::size_t) {
                                self->writing_ = false;
                                self->out_.written();
                                if (ec)
                                    return self->drop();
                                if (self->out_.hasQueued())
                                    return self->write();
                                if (self->closing_)
                                    self->sendClose();
                            }));
        }

        void sendClose() {
            // A stopping server is going away; otherwise the core ended this connection.
            ws_.async_close(owner_->stopping ? websocket::close_code::going_away
                                             : websocket::close_code::normal,
                            asio::bind_executor(strand_, [self = shared_from_this()](
                                                             beast::error_code) { self->drop(); }));
        }

        void drop() {
            if (gone_)
                return;
            closing_ = true;
            beast::error_code ignored;
            ws_.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
            ws_.next_layer().close(ignored);
        }

        static constexpr std::size_t kFirstReadBytes = 512;
        static constexpr std::size_t kMaxReadBytes = 64 * 1024;
        static constexpr std::size_t kKeptReadBytes = 4 * 1024;

        std::shared_ptr<Impl> owner_;
        Strand strand_;
        websocket::stream<Socket> ws_; ///< no stream layer between: its own timer keeps deadlines
        beast::flat_buffer buffer_;
        OutgoingFrames out_;
        const PreHelloSockets::Id preHelloId_;
        const std::string peer_;
        ConnectionId id_ = 0;
        bool writing_ = false;
        bool flushPending_ = false;
        bool closing_ = false;
        bool gone_ = false;
        std::mutex inboxMutex_;
        std::vector<std::pair<protocol::FrameKind, SharedFrame>> inbox_; ///< under inboxMutex_
        std::vector<std::pair<protocol::FrameKind, SharedFrame>> taken_; ///< on the strand
    };

    // ---- one HTTP request, or the start of a WebSocket ---------------------------------------
    class HttpSession final : public PreHelloSockets::Holder,
                              public std::enable_shared_from_this<HttpSession> {
    public:
        HttpSession(std::shared_ptr<Impl> owner, Socket socket, std::string peer)
            : owner_(std::move(owner)), stream_(std::move(socket)), peer_(std::move(peer)) {
            owner_->socketOpened();
        }
        ~HttpSession() override {
            owner_->preHello.release(preHelloId_);
            owner_->socketClosed();
        }

        /// Counted among the sockets without a hello, which may push out older ones.
        void admit() {
            std::vector<std::shared_ptr<PreHelloSockets::Holder>> evicted;
            preHelloId_ = owner_->preHello.admit(peer_, weak_from_this(), evicted,
                                                 std::chrono::steady_clock::now());
            for (const auto& holder : evicted)
                holder->evict();
        }

        void evict() override {
            asio::post(stream_.get_executor(), [self = shared_from_this()] {
                if (!self->owner_->stopping) {
                    self->owner_->core.metrics().preHelloDropped.fetch_add(
                        1, std::memory_order_relaxed);
                    log::info("pre_hello_dropped", {{"addr", self->peer_}});
                }
                beast::error_code ignored;
                self->stream_.socket().close(ignored);
            });
        }

        void start() {
            parser_.emplace();
            parser_->header_limit(8 * 1024);
            parser_->body_limit(owner_->core.config().limits.maxHttpBodyBytes);
            stream_.expires_after(owner_->core.config().limits.requestTimeout);
            http::async_read(stream_, buffer_, *parser_,
                             [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                 if (ec == http::error::header_limit)
                                     return self->refuseHeaders();
                                 if (ec)
                                     return;
                                 self->route();
                             });
        }

    private:
        /// Headers over the limit: the client hears why before the connection closes.
        void refuseHeaders() {
            auto response = std::make_shared<http::response<http::string_body>>(
                http::status::request_header_fields_too_large, 11);
            response->keep_alive(false);
            response->set(http::field::server, "marbolt-server");
            response->set(http::field::content_type, "text/plain");
            response->body() = "request header fields too large\n";
            response->prepare_payload();
            http::async_write(
                stream_, *response,
                [self = shared_from_this(), response](beast::error_code ec, std::size_t) {
                    if (!ec)
                        self->drainThenClose();
                });
        }

        /// Ends our side, then reads what the client still sends until it closes too (or the
        /// deadline passes): closing with unread bytes would reset the connection and could
        /// destroy the answer before the client reads it.
        void drainThenClose() {
            beast::error_code ignored;
            stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            stream_.expires_after(std::chrono::seconds(1));
            drain();
        }
        void drain() {
            stream_.async_read_some(asio::buffer(discard_),
                                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                        if (!ec)
                                            self->drain();
                                    });
        }

        void route() {
            auto request = parser_->release();
            if (websocket::is_upgrade(request)) {
                stream_.expires_never();
                auto session =
                    std::make_shared<Session>(owner_, stream_.release_socket(), preHelloId_, peer_);
                // The count moves with the socket, unless it was let go meanwhile.
                const auto id = std::exchange(preHelloId_, 0);
                if (!owner_->preHello.handOver(id, session))
                    return;
                session->accept(std::move(request));
                return;
            }
            // The core answers on its strand; the answer comes back to this socket's strand.
            HttpRequest core{std::string(request.method_string()), std::string(request.target()),
                             std::move(request.body())};
            core.peerAddress = peer_;
            for (const auto& field : request)
                core.headers.emplace_back(field.name_string(), field.value());
            const auto version = request.version();
            // Keep-alive as the client asks (HTTP/1.1's default): the next request reads on the
            // same socket, under the same request time-out, so an idle one still goes.
            const bool keepAlive = request.keep_alive();
            auto self = shared_from_this();
            asio::post(owner_->coreStrand, [self, version, keepAlive, core = std::move(core)] {
                self->owner_->core.http(core, [self, version, keepAlive](HttpResponse answer) {
                    asio::post(self->stream_.get_executor(),
                               [self, version, keepAlive, answer = std::move(answer)]() mutable {
                                   self->respond(version, keepAlive, std::move(answer));
                               });
                });
            });
        }

        void respond(unsigned version, bool keepAlive, HttpResponse answer) {
            auto response = std::make_shared<http::response<http::string_body>>();
            response->version(version);
            keepAlive = keepAlive && !owner_->stopping;
            response->keep_alive(keepAlive);
            response->set(http::field::server, "marbolt-server");
            response->result(static_cast<http::status>(answer.status));
            response->set(http::field::content_type, answer.contentType);
            for (const auto& [name, value] : answer.headers)
                response->set(name, value);
            response->body() = std::move(answer.body);
            response->prepare_payload();
            http::async_write(stream_, *response,
                              [self = shared_from_this(), response, keepAlive](beast::error_code ec,
                                                                               std::size_t) {
                                  if (!ec && keepAlive)
                                      return self->start();
                                  beast::error_code ignored;
                                  self->stream_.socket().shutdown(tcp::socket::shutdown_send,
                                                                  ignored);
                              });
        }

        std::shared_ptr<Impl> owner_;
        Stream stream_;
        const std::string peer_;
        PreHelloSockets::Id preHelloId_ = 0;
        beast::flat_buffer buffer_;
        std::optional<http::request_parser<http::string_body>> parser_;
        std::array<char, 4096> discard_{};
    };

    void accept() {
        if (stopping)
            return;
        if (!preHello.hasRoom(std::chrono::steady_clock::now(),
                              core.config().limits.preHelloGrace)) {
            // The cap is full of sockets that just came: a burst of players about to say hello.
            // The next ones wait in the backlog rather than push those out.
            acceptPause.expires_after(std::chrono::milliseconds(1));
            acceptPause.async_wait([self = shared_from_this()](beast::error_code ec) {
                if (!ec)
                    self->accept();
            });
            return;
        }
        // With one I/O thread every socket shares the core's strand; otherwise each gets its own.
        const Strand strand = options.threads <= 1 ? coreStrand : asio::make_strand(io);
        acceptor.async_accept(strand, [self = shared_from_this()](beast::error_code ec,
                                                                  Socket socket) {
            if (ec) {
                if (ec == asio::error::operation_aborted)
                    return;
                // Out of descriptors or similar: try again shortly instead of spinning.
                log::warn("accept_failed", {{"error", ec.message()}});
                auto timer =
                    std::make_shared<asio::steady_timer>(self->io, std::chrono::milliseconds(50));
                timer->async_wait([self, timer](beast::error_code) { self->accept(); });
                return;
            }
            if (self->stopping) {
                beast::error_code ignored;
                socket.close(ignored);
                return;
            }
            auto address = peerAddress(socket);
            auto session =
                std::make_shared<HttpSession>(self, std::move(socket), std::move(address));
            session->admit();
            session->start();
            self->accept();
        });
    }

    void tick() {
        tickTimer.expires_after(options.tickInterval);
        tickTimer.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || self->stopping)
                return;
            self->core.tick();
            self->tick();
        });
    }

    void runThread() {
        if (options.spin.count() <= 0) {
            io.run();
            return;
        }
        auto guard = asio::make_work_guard(io);
        while (!io.stopped()) {
            auto until = std::chrono::steady_clock::now() + options.spin;
            while (!io.stopped() && std::chrono::steady_clock::now() < until) {
                if (io.poll() > 0)
                    until = std::chrono::steady_clock::now() + options.spin;
            }
            io.run_one(); // sleeps until there is work
        }
    }

    void socketOpened() { sockets.fetch_add(1); }
    void socketClosed() {
        if (sockets.fetch_sub(1) == 1 && stopping) {
            std::lock_guard lock(stopMutex);
            allClosed.notify_all();
        }
    }

    Server& core;
    WebSocketOptions options;
    asio::io_context io;
    Strand coreStrand;
    tcp::acceptor acceptor;
    asio::steady_timer acceptPause; ///< accept() is its only user: one accept runs at a time
    asio::steady_timer tickTimer;
    PreHelloSockets preHello;
    /// The core's lanes: lane 0 on the core's strand, each room lane on a strand of its own.
    std::vector<Strand> laneStrands;
    std::optional<asio::signal_set> signals;
    std::vector<std::thread> threads;
    std::atomic<bool> stopping{false};
    /// Sockets whose object still lives: a socket is done once its close handshake ended.
    std::atomic<int64_t> sockets{0};
    std::mutex stopMutex;
    std::condition_variable allClosed;
    bool started = false;
};

WebSocketServer::WebSocketServer(Server& core, WebSocketOptions options)
    : impl_(std::make_shared<Impl>(core, std::move(options))) {}

WebSocketServer::~WebSocketServer() {
    stop();
}

uint16_t WebSocketServer::port() const {
    return impl_->acceptor.local_endpoint().port();
}

void WebSocketServer::start() {
    auto& d = *impl_;
    if (d.started)
        return;
    d.started = true;
    // Answers of the services' own threads (store, password hashing) run on the core's strand.
    d.core.setWaker([weak = std::weak_ptr<Impl>(impl_)] {
        if (auto self = weak.lock())
            asio::post(self->coreStrand, [self] { self->core.runPosted(); });
    });
    // With one I/O thread every lane runs inline on it; otherwise each on its strand.
    if (d.options.threads > 1) {
        d.laneStrands.push_back(d.coreStrand);
        for (int lane = 1; lane < d.core.lanes(); ++lane)
            d.laneStrands.push_back(asio::make_strand(d.io));
        d.core.setLaneWaker([weak = std::weak_ptr<Impl>(impl_)](int lane) {
            if (auto self = weak.lock())
                asio::post(self->laneStrands.at(static_cast<std::size_t>(lane)),
                           [self, lane] { self->core.runLane(lane); });
        });
    }
    d.accept();
    asio::post(d.coreStrand, [self = impl_] { self->tick(); });
    for (int i = 0; i < std::max(1, d.options.threads); ++i)
        d.threads.emplace_back([self = impl_] { self->runThread(); });
}

void WebSocketServer::stop() {
    auto& d = *impl_;
    if (!d.started || d.stopping.exchange(true))
        return;
    const auto deadline = std::chrono::steady_clock::now() + d.options.stopTimeout;
    asio::post(d.io, [self = impl_] {
        beast::error_code ignored;
        self->acceptor.close(ignored);
        if (self->signals)
            self->signals->cancel(ignored);
    });
    // Every client hears why and gets a close frame (going away) after what was queued for it;
    // sockets that never said hello are simply closed.
    asio::post(d.coreStrand, [self = impl_] {
        self->tickTimer.cancel();
        self->core.shutdown();
    });
    for (const auto& holder : d.preHello.holders())
        holder->evict();
    // Done when every socket has flushed and finished its close handshake, or at the deadline.
    {
        std::unique_lock lock(d.stopMutex);
        d.allClosed.wait_until(lock, deadline, [&] { return d.sockets.load() == 0; });
    }
    const auto left = d.sockets.load();
    if (left > 0)
        log::warn("stop_deadline_passed", {{"sockets_open", std::to_string(left)}});
    else
        log::info("all_sockets_closed");
    d.core.setWaker({});
    d.io.stop();
    for (auto& thread : d.threads)
        thread.join();
    d.threads.clear();
    // What was posted but never ran (the stop's own steps when no socket was left, cancelled
    // timers) holds the server: run it here, or it would keep it alive for ever.
    d.io.restart();
    d.io.poll();
}

void WebSocketServer::runUntilSignal() {
    auto& d = *impl_;
    auto signalled = std::make_shared<std::promise<void>>();
    auto got = signalled->get_future();
    d.signals.emplace(d.io, SIGINT, SIGTERM);
    d.signals->async_wait([signalled](beast::error_code, int) { signalled->set_value(); });
    start();
    got.wait();
    log::info("stopping");
    stop();
}

} // namespace server
