#include "server/transport/websocket_server.h"

#include <array>
#include <atomic>
#include <deque>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "server/core/log.h"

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
          coreStrand(asio::make_strand(io)), acceptor(io), tickTimer(coreStrand) {
        const tcp::endpoint endpoint(asio::ip::make_address(options.bind), options.port);
        acceptor.open(endpoint.protocol());
        acceptor.set_option(asio::socket_base::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen(asio::socket_base::max_listen_connections);
    }

    // ---- one WebSocket connection ------------------------------------------------------------
    /// Every handler of a connection (reads, writes, close and the stream's own timers) runs on
    /// the strand its socket was accepted on; with one I/O thread that is the core's strand.
    class Session final : public Connection, public std::enable_shared_from_this<Session> {
    public:
        Session(std::shared_ptr<Impl> owner, Socket socket)
            : owner_(std::move(owner)), strand_(socket.get_executor()),
              sharedStrand_(strand_ == owner_->coreStrand), ws_(std::move(socket)) {}

        template <class Request> void accept(Request request) {
            ws_.set_option(websocket::stream_base::timeout{std::chrono::seconds(5),
                                                           websocket::stream_base::none(), false});
            ws_.read_message_max(owner_->core.config().limits.maxFrameBytes);
            beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true));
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
            asio::post(strand_,
                       [self = shared_from_this(), kind, frame = std::move(frame)]() mutable {
                           self->queue(kind, std::move(frame));
                       });
        }

        void close() override {
            asio::post(strand_, [self = shared_from_this()] {
                if (self->closing_ || self->gone_)
                    return;
                self->closing_ = true;
                // What was queued before the close goes out first.
                if (!self->writing_ && !self->flushPending_)
                    self->sendClose();
            });
        }

    private:
        struct Queued {
            protocol::FrameKind kind;
            SharedFrame frame;
        };

        void queue(protocol::FrameKind kind, SharedFrame frame) {
            if (closing_ || gone_)
                return;
            queuedBytes_ += frame->size();
            if (queuedBytes_ > owner_->options.maxQueuedBytes) {
                log::warn("slow_reader_dropped", {{"conn", std::to_string(id_)}});
                queue_.clear();
                drop();
                return;
            }
            queue_.push_back({kind, std::move(frame)});
            // Flush after the handlers already queued: under load they add to this batch,
            // idle there are none and the write goes at once.
            if (!writing_ && !flushPending_) {
                flushPending_ = true;
                asio::post(strand_, [self = shared_from_this()] {
                    self->flushPending_ = false;
                    if (self->writing_ || self->gone_)
                        return;
                    if (!self->queue_.empty())
                        self->write();
                    else if (self->closing_)
                        self->sendClose();
                });
            }
        }

        void opened() {
            beast::error_code ec;
            auto address = beast::get_lowest_layer(ws_).socket().remote_endpoint(ec).address();
            // An IPv4 client of a dual-stack socket is counted under its IPv4 address.
            if (address.is_v6() && address.to_v6().is_v4_mapped())
                address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
            asio::dispatch(owner_->coreStrand, [self = shared_from_this(),
                                                peer = ec ? std::string() : address.to_string()] {
                self->id_ = self->owner_->core.open(self, peer);
                asio::dispatch(self->strand_, [self] { self->read(); });
            });
        }

        void read() {
            ws_.async_read(
                buffer_, asio::bind_executor(strand_, [self = shared_from_this()](
                                                          beast::error_code ec, std::size_t) {
                    if (ec)
                        return self->readFailed(ec);
                    const auto kind = self->ws_.got_binary() ? protocol::FrameKind::Binary
                                                             : protocol::FrameKind::Text;
                    if (self->sharedStrand_) {
                        // Already on the core's strand: hand over the bytes where they lie.
                        const auto data = self->buffer_.data();
                        self->owner_->core.receive(
                            self->id_, kind,
                            std::string_view(static_cast<const char*>(data.data()), data.size()));
                        self->buffer_.consume(self->buffer_.size());
                    } else {
                        auto frame = beast::buffers_to_string(self->buffer_.data());
                        self->buffer_.consume(self->buffer_.size());
                        asio::post(self->owner_->coreStrand,
                                   [self, kind, frame = std::move(frame)] {
                                       self->owner_->core.receive(self->id_, kind, frame);
                                   });
                    }
                    self->read();
                }));
        }

        void readFailed(const beast::error_code& ec) {
            const auto id = id_;
            auto owner = owner_;
            if (ec == websocket::error::message_too_big) {
                asio::post(owner->coreStrand, [owner, id] { owner->core.oversizeFrame(id); });
            } else if (!expected(ec)) {
                log::debug("read_failed", {{"conn", std::to_string(id)}, {"error", ec.message()}});
            }
            gone_ = true;
            asio::post(owner->coreStrand, [owner, id] { owner->core.closed(id); });
        }

        void write() {
            // Queued text frames go out as one message: one system call for a burst of events.
            // A binary frame is always a message of its own.
            writing_ = true;
            batch_.clear();
            const auto kind = queue_.front().kind;
            if (kind == protocol::FrameKind::Binary) {
                batch_ = *queue_.front().frame;
                queuedBytes_ -= batch_.size();
                queue_.pop_front();
            } else {
                while (!queue_.empty() && queue_.front().kind == protocol::FrameKind::Text) {
                    if (!batch_.empty())
                        batch_.push_back('\n');
                    batch_ += *queue_.front().frame;
                    queuedBytes_ -= queue_.front().frame->size();
                    queue_.pop_front();
                }
            }
            ws_.binary(kind == protocol::FrameKind::Binary);
            owner_->core.metrics().bytesOut.fetch_add(batch_.size(), std::memory_order_relaxed);
            ws_.async_write(asio::buffer(batch_),
                            asio::bind_executor(strand_, [self = shared_from_this()](
                                                             beast::error_code ec, std::size_t) {
                                self->writing_ = false;
                                if (ec)
                                    return self->drop();
                                if (!self->queue_.empty())
                                    return self->write();
                                if (self->closing_)
                                    self->sendClose();
                            }));
        }

        void sendClose() {
            ws_.async_close(websocket::close_code::normal,
                            asio::bind_executor(strand_, [self = shared_from_this()](
                                                             beast::error_code) { self->drop(); }));
        }

        void drop() {
            if (gone_)
                return;
            closing_ = true;
            beast::error_code ignored;
            beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
            beast::get_lowest_layer(ws_).socket().close(ignored);
        }

        std::shared_ptr<Impl> owner_;
        Strand strand_;
        bool sharedStrand_ = false; ///< one I/O thread: the session runs on the core's strand
        websocket::stream<Stream> ws_;
        beast::flat_buffer buffer_;
        std::deque<Queued> queue_;
        std::string batch_;
        std::size_t queuedBytes_ = 0;
        ConnectionId id_ = 0;
        bool writing_ = false;
        bool flushPending_ = false;
        bool closing_ = false;
        bool gone_ = false;
    };

    // ---- one HTTP request, or the start of a WebSocket ---------------------------------------
    class HttpSession : public std::enable_shared_from_this<HttpSession> {
    public:
        HttpSession(std::shared_ptr<Impl> owner, Socket socket)
            : owner_(std::move(owner)), stream_(std::move(socket)) {}

        void start() {
            parser_.emplace();
            parser_->header_limit(8 * 1024);
            parser_->body_limit(owner_->core.config().limits.maxHttpBodyBytes);
            stream_.expires_after(owner_->core.config().limits.handshakeTimeout);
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
                auto session = std::make_shared<Session>(owner_, stream_.release_socket());
                session->accept(std::move(request));
                return;
            }
            // The core answers on its strand; the answer comes back to this socket's strand.
            HttpRequest core{std::string(request.method_string()), std::string(request.target()),
                             std::move(request.body())};
            for (const auto& field : request)
                core.headers.emplace_back(field.name_string(), field.value());
            const auto version = request.version();
            auto self = shared_from_this();
            asio::post(owner_->coreStrand, [self, version, core = std::move(core)] {
                self->owner_->core.http(core, [self, version](HttpResponse answer) {
                    asio::post(self->stream_.get_executor(),
                               [self, version, answer = std::move(answer)]() mutable {
                                   self->respond(version, std::move(answer));
                               });
                });
            });
        }

        void respond(unsigned version, HttpResponse answer) {
            auto response = std::make_shared<http::response<http::string_body>>();
            response->version(version);
            response->keep_alive(false);
            response->set(http::field::server, "marbolt-server");
            response->result(static_cast<http::status>(answer.status));
            response->set(http::field::content_type, answer.contentType);
            for (const auto& [name, value] : answer.headers)
                response->set(name, value);
            response->body() = std::move(answer.body);
            response->prepare_payload();
            http::async_write(
                stream_, *response,
                [self = shared_from_this(), response](beast::error_code, std::size_t) {
                    beast::error_code ignored;
                    self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                });
        }

        std::shared_ptr<Impl> owner_;
        Stream stream_;
        beast::flat_buffer buffer_;
        std::optional<http::request_parser<http::string_body>> parser_;
        std::array<char, 4096> discard_{};
    };

    void accept() {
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
            std::make_shared<HttpSession>(self, std::move(socket))->start();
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

    Server& core;
    WebSocketOptions options;
    asio::io_context io;
    Strand coreStrand;
    tcp::acceptor acceptor;
    asio::steady_timer tickTimer;
    std::optional<asio::signal_set> signals;
    std::vector<std::thread> threads;
    std::atomic<bool> stopping{false};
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
    d.accept();
    asio::post(d.coreStrand, [self = impl_] { self->tick(); });
    for (int i = 0; i < std::max(1, d.options.threads); ++i)
        d.threads.emplace_back([self = impl_] { self->runThread(); });
}

void WebSocketServer::stop() {
    auto& d = *impl_;
    if (!d.started || d.stopping.exchange(true))
        return;
    auto told = std::make_shared<std::promise<void>>();
    auto done = told->get_future();
    asio::post(d.io, [self = impl_] {
        beast::error_code ignored;
        self->acceptor.close(ignored);
        if (self->signals)
            self->signals->cancel(ignored);
    });
    asio::post(d.coreStrand, [self = impl_, told] {
        self->tickTimer.cancel();
        self->core.shutdown();
        told->set_value();
    });
    done.wait_for(std::chrono::seconds(2));
    // Let the goodbyes reach the clients, then end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (d.core.metrics().connectionsOpen.load() > 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    d.io.stop();
    for (auto& thread : d.threads)
        thread.join();
    d.threads.clear();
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
