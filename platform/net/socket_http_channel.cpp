// HTTP over TCP: one I/O thread per channel runs the connection, sends the queued requests one
// after the other on it while the server keeps it alive, and leaves the outcomes in a locked
// queue for poll().

#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "platform/net/http_channel.h"
#include "platform/net/http_wire.h"

namespace net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

/// The largest answer body read; a profile or a friend list stays far below it.
constexpr std::size_t kMaxAnswerBytes = 16 * 1024 * 1024;

/// "http://host:port" (or "ws://host:port/...") as host and port.
std::optional<std::pair<std::string, std::string>> parseAddress(const std::string& text) {
    std::string rest;
    // A scheme counts only as a prefix. Text with neither scheme, or with nothing after it, leaves
    // rest empty and is rejected.
    for (const std::string scheme : {"http://", "ws://"})
        if (text.rfind(scheme, 0) == 0)
            rest = text.substr(scheme.size());
    if (rest.empty())
        return std::nullopt;
    rest = rest.substr(0, rest.find('/'));
    const auto colon = rest.rfind(':');
    std::string port = "80";
    if (colon != std::string::npos) {
        port = rest.substr(colon + 1);
        rest = rest.substr(0, colon);
    }
    if (rest.empty() || port.empty())
        return std::nullopt;
    return std::make_pair(rest, port);
}

/// Outcomes handed from the I/O thread to the device's thread.
struct Outbox {
    std::mutex mutex;
    std::deque<HttpOutcome> outcomes;
    // Connections that were established, not requests sent; guarded by the same mutex as outcomes.
    int opened = 0;
};

/// The connection and the queue, on the I/O thread only.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(asio::io_context& io, std::shared_ptr<Outbox> outbox,
               std::optional<std::pair<std::string, std::string>> address,
               std::chrono::milliseconds timeout)
        : io_(io), resolver_(io), outbox_(std::move(outbox)), address_(std::move(address)),
          timeout_(timeout) {}

    // While a request is running the new one only waits: end() calls next() after each request, so
    // the queue drains one at a time and in order.
    void send(uint64_t id, HttpCall call) {
        queue_.emplace_back(id, std::move(call));
        if (!busy_)
            next();
    }

    void stop() {
        stopped_ = true;
        resolver_.cancel();
        if (stream_)
            stream_->close();
    }

private:
    // Starts the request at the front of the queue, which stays there until end() or failAll()
    // removes it. A kept connection is reused if it passes stale(); otherwise a new one is
    // resolved, connected and written to.
    void next() {
        if (queue_.empty() || stopped_) {
            busy_ = false;
            return;
        }
        busy_ = true;
        if (!address_)
            return failAll(HttpFailure::ConnectFailed);
        if (stream_ && !stale())
            return write(true);
        stream_.reset();
        resolver_.async_resolve(
            address_->first, address_->second,
            [self = shared_from_this()](beast::error_code ec,
                                        const tcp::resolver::results_type& results) {
                if (ec)
                    return self->failAll(HttpFailure::ConnectFailed);
                self->connect(results);
            });
    }

    /// True when the server closed the kept connection while it was idle: its end-of-stream
    /// is waiting to be read. Writing into it would lose the request.
    bool stale() {
        auto& socket = stream_->socket();
        beast::error_code ec;
        // Without non-blocking mode the one-byte read would hold up the I/O thread on a healthy
        // idle connection.
        socket.non_blocking(true, ec);
        char byte = 0;
        socket.read_some(asio::buffer(&byte, 1), ec);
        beast::error_code ignored;
        socket.non_blocking(false, ignored);
        // Only would_block means open and quiet. End-of-stream, another error or an unexpected
        // byte all count as stale; the byte consumed here does not matter, because next() then
        // drops the stream.
        return ec != asio::error::would_block;
    }

    void connect(const tcp::resolver::results_type& results) {
        stream_.emplace(io_);
        // This deadline covers connecting only; write() sets a fresh one for the request.
        stream_->expires_after(timeout_);
        stream_->async_connect(
            results, [self = shared_from_this()](beast::error_code ec, const tcp::endpoint&) {
                if (ec) {
                    self->stream_.reset();
                    return self->failAll(HttpFailure::ConnectFailed);
                }
                beast::error_code ignored;
                self->stream_->socket().set_option(tcp::no_delay(true), ignored);
                {
                    std::lock_guard lock(self->outbox_->mutex);
                    ++self->outbox_->opened;
                }
                self->write(false);
            });
    }

    // `reused` tells writeFailed() whether the connection had been kept from an earlier request,
    // which decides if a failure may be retried.
    void write(bool reused) {
        // Held in a member because async_write does not copy the text: the buffer must stay valid
        // and unchanged until the handler runs.
        requestText_ =
            encodeHttpCall(queue_.front().second, address_->first + ":" + address_->second);
        // One deadline for writing the request and reading the whole answer.
        stream_->expires_after(timeout_);
        asio::async_write(*stream_, asio::buffer(requestText_),
                          [self = shared_from_this(), reused](beast::error_code ec, std::size_t) {
                              if (ec)
                                  return self->writeFailed(ec, reused);
                              self->read();
                          });
    }

    void writeFailed(const beast::error_code& ec, bool reused) {
        stream_.reset();
        // A kept connection that the server had just closed: the request never reached it.
        if (reused && ec != beast::error::timeout)
            return next();
        end(ec == beast::error::timeout ? HttpFailure::TimedOut : HttpFailure::ConnectionLost, {});
    }

    void read() {
        // A parser handles one message, so each answer gets a new one. An answer body over the
        // limit makes the read fail and is reported as ConnectionLost.
        parser_.emplace();
        parser_->body_limit(kMaxAnswerBytes);
        http::async_read(*stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec) {
                                 self->stream_.reset();
                                 // Leftover bytes of a broken answer would otherwise be parsed as
                                 // the start of the next connection's first answer.
                                 self->buffer_.clear();
                                 return self->end(ec == beast::error::timeout
                                                      ? HttpFailure::TimedOut
                                                      : HttpFailure::ConnectionLost,
                                                  {});
                             }
                             auto answer = self->parser_->release();
                             if (!answer.keep_alive()) {
                                 self->stream_.reset();
                                 self->buffer_.clear();
                             } else {
                                 // Lifts the request's deadline while the connection sits idle;
                                 // the next write() sets its own.
                                 self->stream_->expires_never();
                             }
                             self->end(HttpFailure::None, std::move(answer));
                         });
    }

    // Reports the front request and starts the next. The failure describes the transport only: a
    // 404 answer arrives as HttpFailure::None with status 404, while a failed request has status
    // 0.
    void end(HttpFailure failure, http::response<http::string_body> answer) {
        HttpOutcome outcome{queue_.front().first, failure, 0, {}, {}};
        if (failure == HttpFailure::None) {
            outcome.status = static_cast<int>(answer.result_int());
            outcome.contentType = std::string(answer[http::field::content_type]);
            outcome.body = std::move(answer.body());
        }
        // Must come after the id is read and before next(), which would otherwise send the same
        // request again.
        queue_.pop_front();
        push(std::move(outcome));
        next();
    }

    /// Every queued request fails alike: the server cannot be reached now.
    void failAll(HttpFailure failure) {
        while (!queue_.empty()) {
            push({queue_.front().first, failure, 0, {}, {}});
            queue_.pop_front();
        }
        // Later requests are not condemned: with busy_ false, the next send() tries to connect
        // again.
        busy_ = false;
    }

    void push(HttpOutcome outcome) {
        std::lock_guard lock(outbox_->mutex);
        outbox_->outcomes.push_back(std::move(outcome));
    }

    asio::io_context& io_;
    tcp::resolver resolver_;
    std::shared_ptr<Outbox> outbox_;
    std::optional<std::pair<std::string, std::string>> address_;
    std::chrono::milliseconds timeout_;
    std::optional<beast::tcp_stream> stream_;
    beast::flat_buffer buffer_;
    std::string requestText_;
    std::optional<http::response_parser<http::string_body>> parser_;
    std::deque<std::pair<uint64_t, HttpCall>> queue_;
    bool busy_ = false;
    bool stopped_ = false;
};

class SocketHttpChannel final : public HttpChannel {
public:
    SocketHttpChannel(const std::string& address, std::chrono::milliseconds timeout)
        : outbox_(std::make_shared<Outbox>()), work_(asio::make_work_guard(io_)),
          connection_(std::make_shared<Connection>(io_, outbox_, parseAddress(address), timeout)),
          thread_([this] { io_.run(); }) {}

    ~SocketHttpChannel() override {
        asio::post(io_, [c = connection_] { c->stop(); });
        work_.reset();
        // Makes run() return without waiting for pending operations, so unfinished requests may
        // leave no outcome. The join must follow before the members the thread uses are destroyed.
        io_.stop();
        thread_.join();
    }
    SocketHttpChannel(const SocketHttpChannel&) = delete;
    SocketHttpChannel& operator=(const SocketHttpChannel&) = delete;

    void send(uint64_t id, HttpCall call) override {
        // Posting moves the call to the I/O thread, which is why the connection's queue needs no
        // lock.
        asio::post(io_, [c = connection_, id, call = std::move(call)]() mutable {
            c->send(id, std::move(call));
        });
    }

    // Appends to `out` without clearing it, and hands over each outcome once.
    void poll(std::vector<HttpOutcome>& out) override {
        std::lock_guard lock(outbox_->mutex);
        for (auto& outcome : outbox_->outcomes)
            out.push_back(std::move(outcome));
        outbox_->outcomes.clear();
    }

    int connectionsOpened() const override {
        std::lock_guard lock(outbox_->mutex);
        return outbox_->opened;
    }

private:
    // Declared first because the guard, connection and thread all depend on it; the thread comes
    // last so that it starts when the rest exists.
    asio::io_context io_{1};
    std::shared_ptr<Outbox> outbox_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::shared_ptr<Connection> connection_;
    std::thread thread_;
};

} // namespace

// Returns without connecting; the first request opens the link, and an unusable address shows up
// as ConnectFailed on each request.
std::unique_ptr<HttpChannel> makeSocketHttpChannel(const std::string& address,
                                                   std::chrono::milliseconds timeout) {
    return std::make_unique<SocketHttpChannel>(address, timeout);
}

} // namespace net
