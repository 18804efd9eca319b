#pragma once
// The same test bodies run over both transports: a Harness owns a real server core behind
// either the in-memory network (virtual clock, jittery lossy links) or a loopback WebSocket.
// Devices are serviced by the harness while it waits for a condition.

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/net/bindings.h"
#include "server/core/log.h"
#include "server/core/server.h"
#include "server/services.h"
#include "server/transport/memory_transport.h"
#include "server/transport/websocket_server.h"
#include "tests/server/recorder.h"

namespace testing_net {

/// One simulated device: a rooms client and a chat client with their recorders.
struct Device {
    std::string user;
    std::unique_ptr<net::RoomsClient> rooms;
    std::unique_ptr<net::ChatClient> chat;
    RoomsRecorder roomsLog;
    ChatRecorder chatLog;
    bool serviced = true; ///< false: the app is "in the background"
};

/// One frame as a raw connection saw it.
struct RawFrame {
    protocol::FrameKind kind = protocol::FrameKind::Text;
    std::string bytes;
    bool operator==(const RawFrame&) const = default;
};

/// A connection that speaks frames directly, text or binary, as a new kind of client would.
class RawConnection {
public:
    virtual ~RawConnection() = default;
    virtual void send(protocol::FrameKind kind, const std::string& bytes) = 0;
    void sendText(const std::string& text) { send(protocol::FrameKind::Text, text); }
    /// The next binary frame or message of a text frame (the server batches them), or nullopt
    /// once the server closed the connection (or said nothing for long on the in-memory network).
    std::optional<RawFrame> next() {
        while (pending_.empty()) {
            auto frame = receive();
            if (!frame)
                return std::nullopt;
            if (frame->kind == protocol::FrameKind::Binary)
                return frame;
            protocol::forEachLine(frame->bytes, [&](std::string_view line) {
                pending_.push_back({protocol::FrameKind::Text, std::string(line)});
            });
        }
        auto message = std::move(pending_.front());
        pending_.pop_front();
        return message;
    }

protected:
    /// The next frame as it arrived.
    virtual std::optional<RawFrame> receive() = 0;

private:
    std::deque<RawFrame> pending_;
};

/// A blocking WebSocket client; the server always answers or closes, so reads end.
class WebSocketRawConnection final : public RawConnection {
public:
    explicit WebSocketRawConnection(uint16_t port) {
        ws_.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port});
        ws_.handshake("127.0.0.1", "/");
    }
    void send(protocol::FrameKind kind, const std::string& bytes) override {
        ws_.binary(kind == protocol::FrameKind::Binary);
        ws_.write(boost::asio::buffer(bytes));
    }
    /// Once next() returned nullopt: the code of the server's close frame, or 1006 when the
    /// connection ended without one.
    int closeCode() const { return closeCode_; }

protected:
    std::optional<RawFrame> receive() override {
        boost::beast::flat_buffer buffer;
        boost::beast::error_code ec;
        ws_.read(buffer, ec);
        if (ec == boost::beast::websocket::error::closed)
            closeCode_ = ws_.reason().code;
        if (ec)
            return std::nullopt;
        return RawFrame{ws_.got_binary() ? protocol::FrameKind::Binary : protocol::FrameKind::Text,
                        boost::beast::buffers_to_string(buffer.data())};
    }

private:
    boost::asio::io_context io_;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_{io_};
    int closeCode_ = 1006;
};

/// A running server plus the devices that talk to it.
class Harness {
public:
    virtual ~Harness() = default;
    virtual std::string address() const = 0;
    std::string token(const std::string& user,
                      std::string_view purpose = server::kMultiplayerPurpose,
                      int64_t ttlSeconds = 3600) const {
        return sign(user, purpose, ttlSeconds);
    }
    virtual server::Server& core() = 0;
    /// A raw connection to the server, not yet past its hello.
    virtual std::unique_ptr<RawConnection> raw() = 0;

    /// A device whose clients are not yet connected.
    Device& device(const std::string& user) {
        auto d = std::make_unique<Device>();
        d->user = user;
        d->rooms = makeRooms();
        d->chat = makeChat();
        d->rooms->addListener(d->roomsLog);
        d->chat->addListener(d->chatLog);
        devices_.push_back(std::move(d));
        return *devices_.back();
    }

    /// A device connected to rooms with a valid token (and to chat when asked).
    Device& connected(const std::string& user, bool chat = false,
                      const std::string& version = "1.4") {
        auto& d = device(user);
        d.rooms->connect({address(), user, token(user), version});
        if (chat)
            d.chat->connect({address(), user, token(user), version});
        const bool ok =
            runUntil([&] { return d.rooms->isConnected() && (!chat || d.chat->isConnected()); });
        if (!ok)
            throw std::runtime_error("device " + user + " did not connect");
        return d;
    }

    /// Services every device until pred holds; false when it never did.
    bool runUntil(const std::function<bool()>& pred) {
        for (int i = 0; i < maxSteps(); ++i) {
            serviceAll();
            if (pred())
                return true;
            step();
        }
        serviceAll();
        return pred();
    }

    /// Lets everything in flight arrive (a fixed stretch of virtual or real time).
    virtual void settle() = 0;

    void serviceAll() {
        for (auto& d : devices_) {
            if (!d->serviced)
                continue;
            d->rooms->service();
            d->chat->service();
        }
    }

    /// Forgets a device: its clients close as an app that is killed would.
    void remove(Device& device) {
        std::erase_if(devices_, [&](const auto& d) { return d.get() == &device; });
    }

protected:
    virtual std::string sign(const std::string& user, std::string_view purpose,
                             int64_t ttlSeconds) const = 0;
    virtual std::unique_ptr<net::RoomsClient> makeRooms() = 0;
    virtual std::unique_ptr<net::ChatClient> makeChat() = 0;
    virtual void step() = 0;
    virtual int maxSteps() const = 0;

    std::vector<std::unique_ptr<Device>> devices_;
};

/// Server on the in-memory network; links have latency, jitter and loss.
class MemoryHarness : public Harness {
public:
    explicit MemoryHarness(server::Config config = {}, net::LinkQuality quality = jittery(),
                           const server::ServiceTable& services = server::standardServices())
        : network_(7),
          server_(network_, "marbolt-server", std::move(config), server::randomKey(), services),
          quality_(quality) {
        server::log::setLevel(server::log::Level::Off);
    }
    ~MemoryHarness() override { devices_.clear(); }

    static net::LinkQuality jittery() {
        net::LinkQuality q;
        q.latency = std::chrono::milliseconds(15);
        q.jitter = std::chrono::milliseconds(20);
        q.loss = 0.05;
        return q;
    }

    std::string address() const override { return "marbolt-server"; }
    std::string sign(const std::string& user, std::string_view purpose,
                     int64_t ttl) const override {
        return server::signToken(server_.key, user, purpose, server_.clock.unixSeconds() + ttl);
    }
    server::Server& core() override { return server_.server; }
    explicit MemoryHarness(const server::ServiceTable& services)
        : MemoryHarness({}, jittery(), services) {}

    std::unique_ptr<RawConnection> raw() override { return std::make_unique<MemoryRaw>(*this); }
    void settle() override {
        for (int i = 0; i < 100; ++i) {
            serviceAll();
            step();
        }
        serviceAll();
    }
    net::MemoryNetwork& network() { return network_; }
    server::MemoryServer& memoryServer() { return server_; }

    /// Advances the virtual clock, servicing devices every 10 ms as frames would.
    void advance(std::chrono::milliseconds total) {
        for (auto t = std::chrono::milliseconds(0); t < total; t += std::chrono::milliseconds(10)) {
            serviceAll();
            network_.advance(std::chrono::milliseconds(10));
        }
        serviceAll();
    }

protected:
    /// A pipe of the network; binary frames travel behind protocol::kMemoryBinaryTag.
    class MemoryRaw final : public RawConnection {
    public:
        explicit MemoryRaw(MemoryHarness& h)
            : harness_(h), endpoint_(h.network_.connect(h.address(), h.quality_, h.quality_)) {
            endpoint_->setHandlers(
                [this](const std::string& frame) {
                    const auto [kind, bytes] = protocol::fromMemoryFrame(frame);
                    inbox_.push_back({kind, std::string(bytes)});
                },
                [this] { closed_ = true; });
        }
        ~MemoryRaw() override { endpoint_->cut(); }
        void send(protocol::FrameKind kind, const std::string& bytes) override {
            endpoint_->send(protocol::toMemoryFrame(kind, bytes));
        }
        std::optional<RawFrame> receive() override {
            for (int i = 0; i < harness_.maxSteps() && inbox_.empty() && !closed_; ++i)
                harness_.step();
            if (inbox_.empty())
                return std::nullopt;
            auto frame = std::move(inbox_.front());
            inbox_.erase(inbox_.begin());
            return frame;
        }

    private:
        MemoryHarness& harness_;
        std::shared_ptr<net::MemoryEndpoint> endpoint_;
        std::vector<RawFrame> inbox_;
        bool closed_ = false;
    };

    std::unique_ptr<net::RoomsClient> makeRooms() override {
        return net::makeMemoryRoomsClient(network_, quality_, quality_);
    }
    std::unique_ptr<net::ChatClient> makeChat() override {
        return net::makeMemoryChatClient(network_, quality_, quality_);
    }
    void step() override { network_.advance(std::chrono::milliseconds(5)); }
    int maxSteps() const override { return 2000; } // 10 s of virtual time

    net::MemoryNetwork network_;
    server::MemoryServer server_;
    net::LinkQuality quality_;
};

/// Server on a loopback WebSocket port (one I/O thread, as the program by default).
class WebSocketHarness : public Harness {
public:
    explicit WebSocketHarness(server::Config config = {}, int threads = 1,
                              const server::ServiceTable& services = server::standardServices())
        : WebSocketHarness(std::move(config), options(threads), services) {}
    WebSocketHarness(server::Config config, server::WebSocketOptions options,
                     const server::ServiceTable& services = server::standardServices())
        : key_(server::randomKey()), core_(std::move(config), clock_, key_, services),
          transport_(core_, std::move(options)) {
        server::log::setLevel(server::log::Level::Off);
        transport_.start();
    }
    ~WebSocketHarness() override {
        devices_.clear();
        transport_.stop();
    }

    std::string address() const override {
        return "ws://127.0.0.1:" + std::to_string(transport_.port());
    }
    std::string sign(const std::string& user, std::string_view purpose,
                     int64_t ttl) const override {
        return server::signToken(key_, user, purpose, clock_.unixSeconds() + ttl);
    }
    server::Server& core() override { return core_; }
    explicit WebSocketHarness(const server::ServiceTable& services)
        : WebSocketHarness({}, 1, services) {}
    uint16_t port() const { return transport_.port(); }

    std::unique_ptr<RawConnection> raw() override {
        return std::make_unique<WebSocketRawConnection>(port());
    }
    void settle() override {
        // A round trip through the server orders everything sent before it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (std::chrono::steady_clock::now() < until) {
            serviceAll();
            step();
        }
        serviceAll();
    }

    static server::WebSocketOptions options(int threads) {
        server::WebSocketOptions o;
        o.port = 0;
        o.threads = threads;
        return o;
    }

protected:
    std::unique_ptr<net::RoomsClient> makeRooms() override {
        return net::makeWebSocketRoomsClient();
    }
    std::unique_ptr<net::ChatClient> makeChat() override { return net::makeWebSocketChatClient(); }
    // Real sockets: wait for I/O a little between polls (bounded by maxSteps).
    void step() override { std::this_thread::sleep_for(std::chrono::microseconds(500)); }
    int maxSteps() const override { return 10000; } // about 5 s

    server::SystemClock clock_;
    server::TokenKey key_;
    server::Server core_;
    server::WebSocketServer transport_;
};

/// The WebSocket transport over four I/O threads: every socket on a strand of its own, lane 0
/// and four room lanes on others, frames handed between them.
class FourThreadWebSocketHarness : public WebSocketHarness {
public:
    FourThreadWebSocketHarness() : WebSocketHarness(fourLanes(), 4) {}

private:
    static server::Config fourLanes() {
        server::Config config;
        config.roomLanes = 4;
        return config;
    }
};

} // namespace testing_net
