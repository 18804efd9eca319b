// The link over WebSocket: one I/O thread per link runs the socket and the keep-alive; what it
// receives waits in a locked queue until the client's service() polls it.

#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/net/link.h"
#include "protocol/limits.h"

namespace net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

/// "ws://host:port/path" split into its parts.
struct Address {
    std::string host;
    std::string port = "80";
    std::string path = "/";
};

std::optional<Address> parseAddress(const std::string& text) {
    const std::string scheme = "ws://";
    if (text.rfind(scheme, 0) != 0)
        return std::nullopt;
    Address out;
    auto rest = text.substr(scheme.size());
    const auto slash = rest.find('/');
    if (slash != std::string::npos) {
        out.path = rest.substr(slash);
        rest = rest.substr(0, slash);
    }
    const auto colon = rest.rfind(':');
    if (colon != std::string::npos) {
        out.port = rest.substr(colon + 1);
        rest = rest.substr(0, colon);
    }
    out.host = rest;
    if (out.host.empty() || out.port.empty())
        return std::nullopt;
    return out;
}

/// State shared by the I/O thread and the device's thread.
struct Mailbox {
    std::mutex mutex;
    std::deque<LinkEvent> inbox;
    // Once set, later events are dropped. Closed is therefore the last event of a connection,
    // reported once, and the first cause pushed is the one the client sees.
    bool closedReported = false;

    void push(LinkEvent event) {
        std::lock_guard lock(mutex);
        if (closedReported)
            return;
        if (event.kind == LinkEvent::Kind::Closed)
            closedReported = true;
        inbox.push_back(std::move(event));
    }
};

/// One connection attempt and its life, on the I/O thread.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(asio::io_context& io, std::shared_ptr<Mailbox> mailbox,
               std::shared_ptr<KeepAliveClock> keepAlive, std::string pingFrame)
        : resolver_(io), ws_(io), timer_(io), mailbox_(std::move(mailbox)),
          keepAlive_(std::move(keepAlive)), pingFrame_(std::move(pingFrame)) {}

    void start(Address address) {
        address_ = std::move(address);
        resolver_.async_resolve(
            address_.host, address_.port,
            [self = shared_from_this()](beast::error_code ec,
                                        const tcp::resolver::results_type& results) {
                if (ec)
                    return self->fail(DisconnectCause::ConnectFailed);
                self->connect(results);
            });
        // Keep-alive runs from the beginning, alongside the lookup and connect, so an expiry is
        // noticed even before the link is open.
        lastPing_ = keepAlive_->now();
        tick();
    }

    void send(std::string frame) {
        if (closing_)
            return;
        // Beast allows one outstanding write per stream, so frames line up here. Those sent before
        // the handshake finishes wait for it.
        queue_.push_back(std::move(frame));
        if (open_ && !writing_)
            write();
    }

    // How the connection ends depends on its state: one not yet open is simply cut, an idle one
    // starts the closing handshake now, and a busy one does so once the current write is done.
    // Frames queued behind that write are not sent.
    void close() {
        if (closing_)
            return;
        closing_ = true;
        // The cancelled wait completes with an error, which ends the tick() cycle and releases its
        // hold on the connection.
        timer_.cancel();
        if (!open_) {
            beast::get_lowest_layer(ws_).close();
            resolver_.cancel();
            return;
        }
        if (writing_)
            return; // the write's completion sends the close
        sendClose();
    }

private:
    void sendClose() {
        ws_.async_close(websocket::close_code::normal,
                        [self = shared_from_this()](beast::error_code) {
                            // Closes the socket whether or not the closing handshake worked, so a
                            // read still pending ends too.
                            beast::get_lowest_layer(self->ws_).close();
                        });
    }

    void connect(const tcp::resolver::results_type& results) {
        beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(10));
        beast::get_lowest_layer(ws_).async_connect(
            results, [self = shared_from_this()](beast::error_code ec, const tcp::endpoint&) {
                if (ec)
                    return self->fail(DisconnectCause::ConnectFailed);
                self->handshake();
            });
    }

    void handshake() {
        beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true));
        // The ten-second limit set for connecting would otherwise stay in force on the socket.
        // From here the WebSocket stream's own timeouts apply: ten seconds for handshakes and no
        // idle limit, as tick() looks after liveness.
        beast::get_lowest_layer(ws_).expires_never();
        ws_.set_option(websocket::stream_base::timeout{std::chrono::seconds(10),
                                                       websocket::stream_base::none(), false});
        // A longer message makes the read fail, which ends the link as a lost connection.
        ws_.read_message_max(protocol::kMaxServerFrameBytes);
        ws_.async_handshake(address_.host + ":" + address_.port, address_.path,
                            [self = shared_from_this()](beast::error_code ec) {
                                if (ec)
                                    return self->fail(DisconnectCause::ConnectFailed);
                                self->open_ = true;
                                // Reading starts before the waiting frames are written. Each of
                                // the two then keeps itself going from its own completion handler.
                                self->read();
                                if (!self->queue_.empty())
                                    self->write();
                            });
    }

    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec)
                return self->fail(DisconnectCause::ConnectionLost);
            self->mailbox_->push(
                {LinkEvent::Kind::Frame, beast::buffers_to_string(self->buffer_.data()), {}});
            // Without this the next message would be appended to the one just delivered.
            self->buffer_.consume(self->buffer_.size());
            self->read();
        });
    }

    void write() {
        writing_ = true;
        ws_.text(true);
        // The buffer only refers to the string, so the frame stays at the front of the queue until
        // the write completes. Pushing to the back of a deque does not move it.
        ws_.async_write(asio::buffer(queue_.front()),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            self->writing_ = false;
                            if (ec)
                                return self->fail(DisconnectCause::ConnectionLost);
                            self->queue_.pop_front();
                            if (self->closing_)
                                return self->sendClose();
                            if (!self->queue_.empty())
                                self->write();
                        });
    }

    void tick() {
        timer_.expires_after(kKeepAliveCheck);
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            // The flag is checked as well as the error, because a wait that had already expired
            // when close() cancelled it still arrives without one.
            if (ec || self->closing_)
                return;
            switch (self->keepAlive_->check(self->lastPing_)) {
            case KeepAliveClock::Action::Expire:
                // Pushed before close(), so the read error that closing causes cannot replace this
                // cause.
                self->mailbox_->push(
                    {LinkEvent::Kind::Closed, {}, DisconnectCause::BackgroundTimeout});
                self->close();
                return;
            case KeepAliveClock::Action::Ping:
                // A ping goes through the same queue as other frames and so cannot overlap a
                // write. One that falls due before the link is open is skipped.
                if (self->open_)
                    self->send(self->pingFrame_);
                break;
            case KeepAliveClock::Action::Nothing:
                break;
            }
            self->tick();
        });
    }

    // A failed read and a failed write may both arrive here: the mailbox keeps the first cause,
    // and the socket is closed just once, without a closing handshake.
    void fail(DisconnectCause cause) {
        mailbox_->push({LinkEvent::Kind::Closed, {}, cause});
        if (!closing_) {
            closing_ = true;
            timer_.cancel();
            beast::error_code ignored;
            beast::get_lowest_layer(ws_).socket().close(ignored);
        }
    }

    tcp::resolver resolver_;
    websocket::stream<beast::tcp_stream> ws_;
    asio::steady_timer timer_;
    std::shared_ptr<Mailbox> mailbox_;
    std::shared_ptr<KeepAliveClock> keepAlive_;
    std::string pingFrame_;
    Address address_;
    beast::flat_buffer buffer_;
    std::deque<std::string> queue_;
    bool open_ = false;
    bool writing_ = false;
    bool closing_ = false;
    KeepAliveClock::Time lastPing_{0};
};

// The client's side of the link. Its methods run on the caller's thread and reach the connection
// only by posting to the I/O thread; events come back through the mailbox.
class WebSocketLink final : public Link {
public:
    explicit WebSocketLink(std::shared_ptr<KeepAliveClock> keepAlive)
        : keepAlive_(std::move(keepAlive)) {}
    ~WebSocketLink() override { stop(); }

    void open(const std::string& address, std::string pingFrame) override {
        stop();
        // A new mailbox for each connection keeps late events of the previous one from reaching
        // the client; anything unread there is dropped.
        mailbox_ = std::make_shared<Mailbox>();
        const auto parsed = parseAddress(address);
        if (!parsed) {
            // io_ stays null after a bad address, so send() and close() do nothing, while poll()
            // still delivers this event.
            mailbox_->push({LinkEvent::Kind::Closed, {}, DisconnectCause::ConnectFailed});
            return;
        }
        io_ = std::make_unique<asio::io_context>(1);
        connection_ =
            std::make_shared<Connection>(*io_, mailbox_, keepAlive_, std::move(pingFrame));
        // Must come before the thread starts: run() returns at once when the context has no work.
        connection_->start(*parsed);
        finished_ = std::promise<void>();
        done_ = finished_.get_future();
        // The promise lets stop() wait with a time limit, which std::thread::join() does not
        // offer.
        thread_ = std::thread([io = io_.get(), finished = &finished_] {
            io->run();
            finished->set_value();
        });
    }

    void send(std::string frame) override {
        if (!io_)
            return;
        asio::post(*io_, [c = connection_, frame = std::move(frame)]() mutable {
            c->send(std::move(frame));
        });
    }

    void close() override {
        if (!io_)
            return;
        // Reported straight away, without waiting for the server, and ahead of any error that the
        // closing itself brings.
        mailbox_->push({LinkEvent::Kind::Closed, {}, DisconnectCause::ClientDisconnect});
        asio::post(*io_, [c = connection_] { c->close(); });
    }

    void poll(std::vector<LinkEvent>& out) override {
        if (!mailbox_)
            return;
        std::lock_guard lock(mailbox_->mutex);
        for (auto& event : mailbox_->inbox)
            out.push_back(std::move(event));
        mailbox_->inbox.clear();
    }

private:
    void stop() {
        if (!io_)
            return;
        asio::post(*io_, [c = connection_] { c->close(); });
        // Let the close reach the server, but never wait long for a silent one.
        if (done_.wait_for(std::chrono::seconds(1)) != std::future_status::ready)
            io_->stop();
        // The thread uses the context and finished_, so it has to end before either is replaced.
        // The connection's socket and timer belong to the context, so our reference to it is
        // released first.
        thread_.join();
        connection_.reset();
        io_.reset();
    }

    std::shared_ptr<KeepAliveClock> keepAlive_;
    std::unique_ptr<asio::io_context> io_;
    std::shared_ptr<Connection> connection_;
    std::shared_ptr<Mailbox> mailbox_;
    std::thread thread_;
    std::promise<void> finished_;
    std::future<void> done_;
};

} // namespace

std::unique_ptr<Link> makeWebSocketLink(std::shared_ptr<KeepAliveClock> keepAlive) {
    return std::make_unique<WebSocketLink>(std::move(keepAlive));
}

} // namespace net
