// marbolt-loadgen: keeps C clients in rooms of N raising events at R per second each, and
// measures relay latency against a raw TCP ping-pong floor taken in the same run; or, with
// --idle, opens C idle connections and reports the memory each one costs the server.
//
//   marbolt-loadgen --url ws://127.0.0.1:PORT --clients C --room-size 4 --rate R --seconds S
//   marbolt-loadgen --url ws://127.0.0.1:PORT --clients C --idle
//
// Tokens are signed with the key in --data (the server's data folder; same default).

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include <CLI/CLI.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "protocol/messages.h"
#include "server/core/clock.h"
#include "server/identity/token.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

int64_t nowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Settings {
    std::string host = "127.0.0.1";
    std::string port;
    int clients = 100;
    int roomSize = 4;
    double rate = 10;
    double seconds = 10;
    double warmup = 1;
    int threads = 4;
    bool idle = false;
    int64_t spinMicros = 0;
    std::string dataDir;
};

/// Latency samples in 100 ns units, per thread, merged at the end.
struct Samples {
    std::mutex mutex;
    std::vector<uint32_t> values;
    void add(std::vector<uint32_t>& local) {
        std::lock_guard lock(mutex);
        values.insert(values.end(), local.begin(), local.end());
        local.clear();
    }
};

double percentileMicros(std::vector<uint32_t>& v, double p) {
    if (v.empty())
        return 0;
    const auto k = static_cast<std::size_t>(std::min<double>(v.size() - 1, p / 100.0 * v.size()));
    std::nth_element(v.begin(), v.begin() + k, v.end());
    return v[k] / 10.0;
}

/// Everything shared by the clients of one run.
struct Run {
    Settings settings;
    server::TokenKey key;
    std::string runId;
    std::atomic<int> welcomed{0};
    std::atomic<int> inRoom{0};
    std::atomic<int> failed{0};
    std::atomic<uint64_t> errors{0};
    std::atomic<uint64_t> deliveries{0};
    std::atomic<bool> sending{false};
    std::atomic<bool> measuring{false};
    std::atomic<bool> stopping{false};
    Samples relay;
};

/// One load client: connects, says hello, enters its room, raises events on a timer.
class Client : public std::enable_shared_from_this<Client> {
public:
    Client(asio::io_context& io, Run& run, int index, tcp::endpoint target,
           asio::ip::address source)
        : ws_(asio::make_strand(io)), timer_(ws_.get_executor()), run_(run), index_(index),
          target_(target), source_(source) {}

    void start() {
        auto& socket = beast::get_lowest_layer(ws_).socket();
        beast::error_code ec;
        socket.open(tcp::v4(), ec);
        if (!ec)
            socket.bind(tcp::endpoint(source_, 0), ec);
        if (ec)
            return fail("bind");
        beast::get_lowest_layer(ws_).async_connect(
            target_, [self = shared_from_this()](beast::error_code ec) {
                if (ec)
                    return self->fail("connect");
                beast::get_lowest_layer(self->ws_).socket().set_option(tcp::no_delay(true));
                self->ws_.async_handshake(self->run_.settings.host + ":" + self->run_.settings.port,
                                          "/", [self](beast::error_code ec) {
                                              if (ec)
                                                  return self->fail("handshake");
                                              self->hello();
                                          });
            });
    }

    /// Hands this client's samples over, on its own strand.
    void flushSamples() {
        asio::post(ws_.get_executor(),
                   [self = shared_from_this()] { self->run_.relay.add(self->local_); });
    }
    void stop() {
        asio::post(ws_.get_executor(), [self = shared_from_this()] {
            self->timer_.cancel();
            beast::error_code ignored;
            beast::get_lowest_layer(self->ws_).socket().close(ignored);
        });
    }

private:
    std::string user() const { return "load-" + run_.runId + "-" + std::to_string(index_); }
    std::string roomName() const {
        return "load-" + run_.runId + "-" + std::to_string(index_ / run_.settings.roomSize);
    }
    bool creator() const { return index_ % run_.settings.roomSize == 0; }

    void hello() {
        const server::SystemClock clock;
        send(protocol::encode(protocol::ClientMessage{
            protocol::Hello{protocol::Service::Rooms, user(),
                            server::signToken(run_.key, user(), server::kMultiplayerPurpose,
                                              clock.unixSeconds() + 3600),
                            "1.4"}}));
        read();
    }

    void enterRoom() {
        if (creator()) {
            protocol::CreateRoom create;
            create.name = roomName();
            create.maxPlayers = run_.settings.roomSize;
            send(protocol::encode(protocol::ClientMessage{create}));
        } else {
            send(protocol::encode(protocol::ClientMessage{protocol::JoinRoom{roomName()}}));
        }
    }

    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec)
                return self->fail("read");
            const auto now = nowNanos();
            const auto data = beast::buffers_to_string(self->buffer_.data());
            self->buffer_.consume(self->buffer_.size());
            protocol::forEachLine(data, [&](std::string_view line) { self->handle(line, now); });
            self->read();
        });
    }

    void handle(std::string_view line, int64_t now) {
        // Fast path for relayed events: {"code":1,"content":"<ns>","op":"event",...}
        static constexpr std::string_view eventPrefix = R"({"code":1,"content":")";
        if (line.rfind(eventPrefix, 0) == 0) {
            const auto sent = std::strtoll(line.data() + eventPrefix.size(), nullptr, 10);
            if (run_.measuring.load(std::memory_order_relaxed)) {
                run_.deliveries.fetch_add(1, std::memory_order_relaxed);
                local_.push_back(
                    static_cast<uint32_t>(std::min<int64_t>((now - sent) / 100, UINT32_MAX)));
            }
            return;
        }
        auto decoded = protocol::decodeServerMessage(line);
        auto* message = std::get_if<protocol::ServerMessage>(&decoded);
        if (!message)
            return;
        if (std::holds_alternative<protocol::Welcome>(*message)) {
            run_.welcomed.fetch_add(1);
            if (!run_.settings.idle)
                enterRoom();
        } else if (std::holds_alternative<protocol::RoomJoined>(*message)) {
            run_.inRoom.fetch_add(1);
            schedule();
        } else if (const auto* error = std::get_if<protocol::Error>(&*message)) {
            if (error->code == protocol::ErrorCode::RoomMissing) {
                // The creator is not there yet: ask again shortly.
                timer_.expires_after(std::chrono::milliseconds(20));
                timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
                    if (!ec)
                        self->enterRoom();
                });
                return;
            }
            run_.errors.fetch_add(1);
        }
    }

    void schedule() {
        const auto interval =
            std::chrono::nanoseconds(static_cast<int64_t>(1e9 / run_.settings.rate));
        if (next_ == std::chrono::steady_clock::time_point{}) {
            // Spread the first sends so clients do not fire in lockstep.
            next_ = std::chrono::steady_clock::now() + interval * (index_ % 97) / 97;
        }
        next_ += interval;
        timer_.expires_at(next_);
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || self->run_.stopping)
                return;
            if (self->run_.sending.load(std::memory_order_relaxed))
                self->send(R"({"op":"raise_event","code":1,"content":")" +
                           std::to_string(nowNanos()) + R"(","to":"others"})");
            self->schedule();
        });
    }

    void send(std::string frame) {
        queue_.push_back(std::move(frame));
        if (!writing_)
            write();
    }

    void write() {
        writing_ = true;
        batch_.clear();
        for (const auto& f : queue_) {
            if (!batch_.empty())
                batch_.push_back('\n');
            batch_ += f;
        }
        queue_.clear();
        ws_.text(true);
        ws_.async_write(asio::buffer(batch_),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            self->writing_ = false;
                            if (ec)
                                return self->fail("write");
                            if (!self->queue_.empty())
                                self->write();
                        });
    }

    void fail(const char* what) {
        if (run_.stopping)
            return;
        if (!failedOnce_) {
            failedOnce_ = true;
            run_.failed.fetch_add(1);
            run_.errors.fetch_add(1);
            static std::atomic<int> reported{0};
            if (reported.fetch_add(1) < 5)
                std::cerr << "client " << index_ << ": " << what << " failed\n";
        }
    }

    websocket::stream<beast::tcp_stream> ws_;
    asio::steady_timer timer_;
    Run& run_;
    int index_;
    tcp::endpoint target_;
    asio::ip::address source_;
    beast::flat_buffer buffer_;
    std::deque<std::string> queue_;
    std::string batch_;
    bool writing_ = false;
    bool failedOnce_ = false;
    std::chrono::steady_clock::time_point next_{};
    std::vector<uint32_t> local_;
};

/// The server's /metrics values we read.
struct ServerStats {
    double cpuSeconds = 0;
    double residentBytes = 0;
};

ServerStats fetchStats(const Settings& s) {
    asio::io_context io;
    tcp::resolver resolver(io);
    beast::tcp_stream stream(io);
    stream.connect(resolver.resolve(s.host, s.port));
    http::request<http::empty_body> request{http::verb::get, "/metrics", 11};
    request.set(http::field::host, s.host);
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    ServerStats stats;
    std::istringstream lines(response.body());
    std::string name;
    double value = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        fields >> name >> value;
        if (name == "process_cpu_seconds_total")
            stats.cpuSeconds = value;
        if (name == "process_resident_memory_bytes")
            stats.residentBytes = value;
    }
    return stats;
}

/// Kernel memory in TCP socket buffers, from /proc/net/sockstat (pages).
double socketMemoryBytes() {
    std::ifstream in("/proc/net/sockstat");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("TCP:", 0) != 0)
            continue;
        const auto at = line.find(" mem ");
        if (at != std::string::npos)
            return std::stod(line.substr(at + 5)) * ::sysconf(_SC_PAGESIZE);
    }
    return 0;
}

/// Raw TCP ping-pong over loopback through a tiny echo thread: the floor for relay latency.
class TcpFloor {
public:
    TcpFloor() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        echo_ = std::thread([this] {
            try {
                tcp::socket peer(io_);
                acceptor_.accept(peer);
                peer.set_option(tcp::no_delay(true));
                char buf[64];
                for (;;) {
                    asio::read(peer, asio::buffer(buf));
                    asio::write(peer, asio::buffer(buf));
                }
            } catch (const std::exception&) {
            }
        });
        pinger_ = std::thread([this] {
            try {
                asio::io_context io;
                tcp::socket socket(io);
                socket.connect(acceptor_.local_endpoint());
                socket.set_option(tcp::no_delay(true));
                char buf[64] = {};
                while (!stop_) {
                    const auto start = nowNanos();
                    asio::write(socket, asio::buffer(buf));
                    asio::read(socket, asio::buffer(buf));
                    if (measuring_)
                        samples_.push_back(static_cast<uint32_t>((nowNanos() - start) / 100));
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                }
            } catch (const std::exception&) {
            }
        });
    }
    ~TcpFloor() {
        stop_ = true;
        pinger_.join();
        beast::error_code ignored;
        acceptor_.close(ignored);
        io_.stop();
        echo_.detach(); // blocked in read; ends with the process
    }
    void measure(bool on) { measuring_ = on; }
    std::vector<uint32_t> take() {
        stop_ = true;
        pinger_.join();
        pinger_ = std::thread([] {});
        return samples_;
    }

private:
    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::thread echo_;
    std::thread pinger_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> measuring_{false};
    std::vector<uint32_t> samples_;
};

void raiseFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

bool waitFor(const std::function<bool()>& pred, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"marbolt-loadgen: relay latency, throughput and memory per connection"};
    Settings s;
    std::string url = "ws://127.0.0.1:7350";
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        s.dataDir = std::string(xdg) + "/marbolt-server";
    else if (const char* home = std::getenv("HOME"))
        s.dataDir = std::string(home) + "/.local/share/marbolt-server";
    app.add_option("--url", url, "server address ws://HOST:PORT")->required();
    app.add_option("--clients", s.clients, "connections")->capture_default_str();
    app.add_option("--room-size", s.roomSize, "clients per room")->capture_default_str();
    app.add_option("--rate", s.rate, "events per second per client")->capture_default_str();
    app.add_option("--seconds", s.seconds, "measured seconds")->capture_default_str();
    app.add_option("--warmup", s.warmup, "seconds before measuring")->capture_default_str();
    app.add_option("--threads", s.threads, "load generator threads")->capture_default_str();
    app.add_option("--data", s.dataDir, "the server's data folder (for its token key)")
        ->capture_default_str();
    app.add_flag("--idle", s.idle, "open idle connections and report memory per connection");
    app.add_option("--spin-us", s.spinMicros, "client threads poll this long before sleeping")
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    const std::string scheme = "ws://";
    if (url.rfind(scheme, 0) != 0 || url.find(':', scheme.size()) == std::string::npos) {
        std::cerr << "--url must be ws://HOST:PORT\n";
        return 2;
    }
    const auto hostPort = url.substr(scheme.size());
    const auto colon = hostPort.rfind(':');
    s.host = hostPort.substr(0, colon);
    s.port = hostPort.substr(colon + 1);
    while (!s.port.empty() && s.port.back() == '/')
        s.port.pop_back();
    raiseFileLimit();

    Run run;
    run.settings = s;
    run.key = server::loadKey(s.dataDir);
    run.runId = std::to_string(::getpid());
    const tcp::endpoint target(asio::ip::make_address(s.host == "localhost" ? "127.0.0.1" : s.host),
                               static_cast<uint16_t>(std::stoi(s.port)));

    const auto before = fetchStats(s);
    const double socketsBefore = socketMemoryBytes();

    std::vector<std::unique_ptr<asio::io_context>> ios;
    std::vector<std::thread> threads;
    std::vector<std::shared_ptr<Client>> clients;
    for (int t = 0; t < s.threads; ++t)
        ios.push_back(std::make_unique<asio::io_context>(1));
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    for (auto& io : ios)
        guards.push_back(asio::make_work_guard(*io));
    for (auto& io : ios)
        threads.emplace_back([&io, spin = std::chrono::microseconds(s.spinMicros)] {
            // Optional polling before sleeping, as the server's --spin-us, so that the clients'
            // own wake-ups do not hide the relay's cost.
            while (!io->stopped()) {
                auto until = std::chrono::steady_clock::now() + spin;
                while (!io->stopped() && std::chrono::steady_clock::now() < until)
                    if (io->poll() > 0)
                        until = std::chrono::steady_clock::now() + spin;
                io->run_one();
            }
        });
    for (int i = 0; i < s.clients; ++i) {
        // Spread over source addresses: one address has fewer free ports than we may need.
        const auto source =
            asio::ip::make_address_v4(0x7f000001u + 1u + static_cast<unsigned>(i / 20000));
        auto client = std::make_shared<Client>(*ios[i % ios.size()], run, i, target, source);
        clients.push_back(client);
        asio::post(*ios[i % ios.size()], [client] { client->start(); });
    }
    const auto setupDone = [&] {
        const int settled = run.failed.load() + (s.idle ? run.welcomed.load() : run.inRoom.load());
        return settled >= s.clients;
    };
    if (!waitFor(setupDone, 60))
        std::cerr << "setup incomplete after 60 s\n";

    int rc = 0;
    if (s.idle) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto after = fetchStats(s);
        const double socketsAfter = socketMemoryBytes();
        const int open = run.welcomed.load();
        const double rss = after.residentBytes - before.residentBytes;
        const double sock = socketsAfter - socketsBefore;
        const double perConnection = open > 0 ? (rss + sock) / open : 0;
        std::printf("idle connections: %d (failed %d)\n", open, run.failed.load());
        std::printf("server rss: %.1f MB -> %.1f MB (+%.1f MB)\n", before.residentBytes / 1e6,
                    after.residentBytes / 1e6, rss / 1e6);
        std::printf("kernel tcp buffer memory: +%.1f MB (both ends of loopback)\n", sock / 1e6);
        std::printf("bytes_per_connection: %.0f connections_per_gb: %.0f\n", perConnection,
                    perConnection > 0 ? 1e9 / perConnection : 0);
    } else {
        TcpFloor floor;
        run.sending = true;
        std::this_thread::sleep_for(std::chrono::duration<double>(s.warmup));
        const auto start = fetchStats(s);
        const auto t0 = std::chrono::steady_clock::now();
        run.measuring = true;
        floor.measure(true);
        std::this_thread::sleep_for(std::chrono::duration<double>(s.seconds));
        run.measuring = false;
        floor.measure(false);
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const auto end = fetchStats(s);
        run.sending = false;
        auto floorSamples = floor.take();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (auto& c : clients)
            c->flushSamples();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Samples are flushed on each client's own strand; give them a moment, then merge.
        auto& relay = run.relay.values;
        std::lock_guard lock(run.relay.mutex);
        const double deliveriesPerSecond = run.deliveries.load() / elapsed;
        const double cpu = end.cpuSeconds - start.cpuSeconds;
        const double cores = cpu / elapsed;
        const double r50 = percentileMicros(relay, 50), r99 = percentileMicros(relay, 99),
                     r999 = percentileMicros(relay, 99.9);
        const double f50 = percentileMicros(floorSamples, 50),
                     f99 = percentileMicros(floorSamples, 99),
                     f999 = percentileMicros(floorSamples, 99.9);
        std::printf("clients: %d in rooms: %d room size: %d rate: %.1f/s each measured: %.2f s\n",
                    s.clients, run.inRoom.load(), s.roomSize, s.rate, elapsed);
        std::printf("deliveries: %llu (%.0f/s)\n",
                    static_cast<unsigned long long>(run.deliveries.load()), deliveriesPerSecond);
        std::printf("relay latency us: p50 %.1f p99 %.1f p99.9 %.1f (%zu samples)\n", r50, r99,
                    r999, relay.size());
        std::printf("tcp ping-pong us: p50 %.1f p99 %.1f p99.9 %.1f (%zu samples)\n", f50, f99,
                    f999, floorSamples.size());
        std::printf("errors: %llu\n", static_cast<unsigned long long>(run.errors.load()));
        std::printf("server cpu seconds: %.2f (%.2f cores) rss: %.1f MB\n", cpu, cores,
                    end.residentBytes / 1e6);
        std::printf("deliveries per server core-second: %.0f\n",
                    cores > 0 ? deliveriesPerSecond / cores : 0);
        std::printf("p50_ratio: %.2f p99_ratio: %.2f deliveries_per_s: %.0f\n",
                    f50 > 0 ? r50 / f50 : 0, f99 > 0 ? r99 / f99 : 0, deliveriesPerSecond);
        if (run.deliveries.load() == 0)
            rc = 1;
    }
    run.stopping = true;
    for (auto& c : clients)
        c->stop();
    guards.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (auto& io : ios)
        io->stop();
    for (auto& t : threads)
        t.join();
    return rc;
}
