// marbolt-loadgen: keeps C clients in rooms of N raising events at R per second each, and
// measures relay latency against a raw TCP ping-pong floor taken on idle pinned cores before the
// load and again during it; or, with --idle, holds C idle authenticated connections alive with
// pings and reports what each one costs: the server's resident memory plus the kernel's socket
// memory. The server's CPU and memory are read from /proc, never from the server itself.
//
//   marbolt-loadgen --url ws://127.0.0.1:PORT --clients C --room-size 4 --rate R --seconds S
//   marbolt-loadgen --url ws://127.0.0.1:PORT --clients C --idle
//
// Connections open at --connect-rate per second (0: all at once). Every step has a deadline;
// the run fails (exit 1) when a connection fails, is dropped, or a step misses its deadline.
// Tokens are signed with the key in --data (the server's data folder; same default).

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

#include <CLI/CLI.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "backend_modes.h"
#include "proc_stats.h"
#include "protocol/messages.h"
#include "server/core/clock.h"
#include "server/identity/token.h"
#include "tcp_floor.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Send and receive times are both taken from this steady clock in one process, so their difference
// is a latency that changes of the wall clock do not disturb.
int64_t nowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Filled from the command line, except that host and port are cut out of the URL after parsing and
// serverPid, if left at 0, is replaced by the process found listening on the port.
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
    double connectRate = 2000;
    int clientsPerAddress = 16;
    int addressOffset = 0;
    double pingSeconds = 2;
    double holdSeconds = 12;
    double floorSeconds = 2;
    double setupSeconds = 60;
    std::vector<int> floorCpus;
    std::vector<int> cpus;
    int serverPid = 0;
};

/// Latency samples in 100 ns units, per client, merged at the end.
struct Samples {
    std::mutex mutex;
    std::vector<uint32_t> values;
    int flushed = 0;
    // Runs on the client's strand while main() waits. `flushed` goes up even for a client without
    // samples, so that main() can compare it with the number of clients.
    void add(std::vector<uint32_t>& local) {
        const std::lock_guard lock(mutex);
        values.insert(values.end(), local.begin(), local.end());
        local.clear();
        ++flushed;
    }
};

// Selects one rank with nth_element, which reorders `v`. 2000 samples at p 99 give k = 1980; for
// few samples k is limited to the last index. A stored 253 means 25.3 microseconds, hence the
// division by 10.
double percentileMicros(std::vector<uint32_t>& v, double p) {
    if (v.empty())
        return 0;
    const auto k = static_cast<std::size_t>(std::min<double>(
        static_cast<double>(v.size() - 1), p / 100.0 * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k] / 10.0;
}

/// Everything shared by the clients of one run.
struct Run {
    Settings settings;
    server::TokenKey key;
    std::string runId;
    // Answers of the server move welcomed and inRoom, and a lost connection moves failed. The
    // set-up waits on their sums, so a client must not be counted twice in the same one.
    std::atomic<int> welcomed{0};
    std::atomic<int> inRoom{0};
    std::atomic<int> failed{0};
    // Wider than `failed`: it also counts error messages from the server and lines that could not
    // be decoded, and one is enough for a non-zero exit.
    std::atomic<uint64_t> errors{0};
    std::atomic<uint64_t> deliveries{0};
    std::atomic<uint64_t> pongs{0};
    // The event timers run from the moment a room is joined; this flag decides whether a tick
    // sends anything.
    std::atomic<bool> sending{false};
    std::atomic<bool> measuring{false};
    // Must be set before the clients are stopped, since closing their sockets makes pending reads
    // fail and fail() would report them as dropped.
    std::atomic<bool> stopping{false};
    Samples relay;
};

/// One load client: connects, says hello, then either enters its room and raises events on a
/// timer, or stays idle and pings.
class Client : public std::enable_shared_from_this<Client> {
public:
    // The stream and the timer share a strand, on which the handlers run one after another, so the
    // plain members need no lock. The two atomics, failed_ and lastPong_, are there for main() to
    // read. `run` is held by reference and must outlive the client.
    Client(asio::io_context& io, Run& run, int index, tcp::endpoint target,
           asio::ip::address source)
        : ws_(asio::make_strand(io)), timer_(ws_.get_executor()), run_(run), index_(index),
          target_(std::move(target)), source_(std::move(source)) {}

    // Posted to the io_context and not to the strand, which works because no other handler of this
    // client exists yet. The socket is opened by hand so that the source address can be bound
    // before connecting.
    void start() {
        auto& socket = beast::get_lowest_layer(ws_).socket();
        beast::error_code ec;
        socket.open(tcp::v4(), ec);
        if (!ec)
            socket.bind(tcp::endpoint(source_, 0), ec);
        if (ec)
            return fail("bind");
        beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(10));
        beast::get_lowest_layer(ws_).async_connect(
            target_, [self = shared_from_this()](beast::error_code ec) {
                if (ec)
                    return self->fail("connect");
                auto& lowest = beast::get_lowest_layer(self->ws_);
                lowest.socket().set_option(tcp::no_delay(true));
                // The WebSocket keeps its own handshake deadline from here on.
                lowest.expires_never();
                // Ten seconds for the handshake, then no idle time-out and no automatic pings. In
                // idle mode the pings sent by schedulePing() are therefore the traffic that keeps
                // a connection alive.
                self->ws_.set_option(websocket::stream_base::timeout{
                    std::chrono::seconds(10), websocket::stream_base::none(), false});
                self->ws_.async_handshake(self->run_.settings.host + ":" + self->run_.settings.port,
                                          "/", [self](beast::error_code ec) {
                                              if (ec)
                                                  return self->fail("handshake");
                                              self->hello();
                                          });
            });
    }

    // With rooms of 4, clients 0, 4 and 8 create rooms 0, 1 and 2, and clients 1 to 3 join room 0;
    // roomName() divides by the same size.
    bool creator() const { return index_ % run_.settings.roomSize == 0; }
    /// Nanoseconds of the last pong (idle mode), 0 before the first.
    int64_t lastPong() const { return lastPong_.load(std::memory_order_relaxed); }
    bool failed() const { return failed_.load(); }

    /// Hands this client's samples over, on its own strand.
    void flushSamples() {
        asio::post(ws_.get_executor(),
                   [self = shared_from_this()] { self->run_.relay.add(self->local_); });
    }
    // Closing the socket ends the pending read with an error, which fail() ignores once
    // run_.stopping is set. The work is posted because the timer and the socket belong to the
    // strand.
    void stop() {
        asio::post(ws_.get_executor(), [self = shared_from_this()] {
            self->timer_.cancel();
            beast::error_code ignored;
            beast::get_lowest_layer(self->ws_).socket().close(ignored);
        });
    }

private:
    // The run id is the process id, so that generators running side by side do not share users or
    // rooms.
    std::string user() const { return "load-" + run_.runId + "-" + std::to_string(index_); }
    std::string roomName() const {
        return "load-" + run_.runId + "-" + std::to_string(index_ / run_.settings.roomSize);
    }

    void hello() {
        // The token is signed here with the server's own key and holds for an hour from now, so
        // the client needs no login request first.
        const server::SystemClock clock;
        send(protocol::encode(protocol::ClientMessage{
            protocol::Hello{protocol::Service::Rooms, user(),
                            server::signToken(run_.key, user(), server::kMultiplayerPurpose,
                                              clock.unixSeconds() + 3600),
                            "1.4"}}));
        // Starts the read loop, which keeps itself going until an error; the Welcome that arrives
        // through it triggers the next step in handle().
        read();
    }

    void enterRoom() {
        // Creators are opened first and joiners only once every room exists, so a join by name
        // never fails (failed joins by name are throttled).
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
            // One arrival time for the lines of the whole message, taken before they are parsed,
            // so that the client's own parsing is not charged to the relay.
            const auto now = nowNanos();
            const auto data = self->buffer_.cdata();
            protocol::forEachLine(
                std::string_view(static_cast<const char*>(data.data()), data.size()),
                [&](std::string_view line) { self->handle(line, now); });
            // Only after the lines are handled, because the string views passed to handle() point
            // into this buffer.
            self->buffer_.consume(self->buffer_.size());
            self->read();
        });
    }

    void handle(std::string_view line, int64_t now) {
        // Fast path for relayed events: {"code":1,"content":"<ns>","op":"event",...}
        static constexpr std::string_view eventPrefix = R"({"code":1,"content":")";
        // Depends on the exact order of the keys in the server's output. An event written in
        // another order would miss this path and not be counted as a delivery.
        if (line.rfind(eventPrefix, 0) == 0) {
            const auto sent = std::strtoll(line.data() + eventPrefix.size(), nullptr, 10);
            // The arrival decides, not the sending: an event raised in the warm-up counts if it
            // arrives inside the window. The value ends at the closing quote, where strtoll stops;
            // sent at 5,000,000,000 and received at 5,000,250,000 it gives 2500 units, or 250
            // microseconds.
            if (run_.measuring.load(std::memory_order_relaxed)) {
                run_.deliveries.fetch_add(1, std::memory_order_relaxed);
                local_.push_back(
                    static_cast<uint32_t>(std::min<int64_t>((now - sent) / 100, UINT32_MAX)));
            }
            return;
        }
        auto decoded = protocol::decodeServerMessage(line);
        auto* message = std::get_if<protocol::ServerMessage>(&decoded);
        if (!message) {
            // A line that cannot be decoded does not end the connection, but it makes the run fail
            // at the end.
            run_.errors.fetch_add(1);
            return;
        }
        // The set-up is driven from here: a Welcome leads to pings or to entering the room, and
        // RoomJoined counts the client as ready and starts its event timer. Creators are counted
        // by RoomJoined as well.
        if (std::holds_alternative<protocol::Welcome>(*message)) {
            run_.welcomed.fetch_add(1);
            if (run_.settings.idle)
                schedulePing();
            else
                enterRoom();
        } else if (std::holds_alternative<protocol::Pong>(*message)) {
            run_.pongs.fetch_add(1, std::memory_order_relaxed);
            lastPong_.store(now, std::memory_order_relaxed);
        } else if (std::holds_alternative<protocol::RoomJoined>(*message)) {
            run_.inRoom.fetch_add(1);
            schedule();
        } else if (const auto* error = std::get_if<protocol::Error>(&*message)) {
            // The connection stays open and is not added to `failed`, so a refused join is not
            // settled and the set-up waits on until its deadline.
            run_.errors.fetch_add(1);
            // Shared by the clients of the process, so that at most five messages are printed even
            // if thousands of clients get the same error.
            static std::atomic<int> reported{0};
            if (reported.fetch_add(1) < 5)
                std::cerr << "client " << index_ << ": " << protocol::errorName(error->code) << ": "
                          << error->message << "\n";
        }
    }

    void schedulePing() {
        // Spread over the interval so that the pings of many clients do not arrive together.
        const auto interval =
            std::chrono::nanoseconds(static_cast<int64_t>(run_.settings.pingSeconds * 1e9));
        // An untouched next_ marks the first ping. With an interval of 2 s, client 50 starts at
        // 50/101 of it, about 0.99 s from now. Later pings are counted from the previous slot, so
        // delays do not add up.
        const auto first = next_ == std::chrono::steady_clock::time_point{};
        next_ = (first ? std::chrono::steady_clock::now() + interval * (index_ % 101) / 101
                       : next_ + interval);
        timer_.expires_at(next_);
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || self->run_.stopping)
                return;
            self->send(R"({"op":"ping"})");
            self->schedulePing();
        });
    }

    void schedule() {
        const auto interval =
            std::chrono::nanoseconds(static_cast<int64_t>(1e9 / run_.settings.rate));
        // At 10 events a second the interval is 100 ms, and client 48 starts 48/97 of it later,
        // about 49.5 ms. The interval added below puts its first tick at about 149.5 ms.
        if (next_ == std::chrono::steady_clock::time_point{}) {
            // Spread the first sends so clients do not fire in lockstep.
            next_ = std::chrono::steady_clock::now() + interval * (index_ % 97) / 97;
        }
        // Counted from the previous slot and not from now, so a late tick is followed by an
        // earlier one and the average rate holds.
        next_ += interval;
        timer_.expires_at(next_);
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || self->run_.stopping)
                return;
            // While sending is off, the ticks pass without an event but keep their rhythm, so the
            // load starts already spread out. The time put into the event is that of queueing, so
            // a wait behind an unfinished write is part of the latency.
            if (self->run_.sending.load(std::memory_order_relaxed))
                self->send(R"({"op":"raise_event","code":1,"content":")" +
                           std::to_string(nowNanos()) + R"(","to":"others"})");
            self->schedule();
        });
    }

    void send(std::string frame) {
        // A WebSocket stream allows one write at a time. A frame that comes while one is under way
        // waits in the queue, and the completion of that write picks it up.
        queue_.push_back(std::move(frame));
        if (!writing_)
            write();
    }

    void write() {
        writing_ = true;
        // Everything queued goes out as one message with a line break between the frames: three
        // waiting frames cost one write. batch_ is a member because async_write refers to it until
        // completion, so it must not be changed while writing_ is true.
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
                            // Frames queued during the write did not start one of their own, so
                            // without this they would wait for the next send().
                            if (!self->queue_.empty())
                                self->write();
                        });
    }

    void fail(const char* what) {
        // The exchange lets the first failure through and drops the rest, as a broken connection
        // can fail its read and its write. Without it the client would count twice in `failed` and
        // could end the set-up wait too early.
        if (run_.stopping || failed_.exchange(true))
            return;
        run_.failed.fetch_add(1);
        run_.errors.fetch_add(1);
        static std::atomic<int> reported{0};
        if (reported.fetch_add(1) < 5)
            std::cerr << "client " << index_ << ": " << what << " failed\n";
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
    std::atomic<bool> failed_{false};
    std::atomic<int64_t> lastPong_{0};
    // The default value means that nothing is scheduled yet. Pings and events can share it and the
    // timer, because a client does one or the other for its whole life.
    std::chrono::steady_clock::time_point next_{};
    // Samples gathered without a lock on the strand, until flushSamples() moves them to the shared
    // list after the measurement.
    std::vector<uint32_t> local_;
};

// Lets the process open as many sockets as its hard limit allows; raising the soft limit up to it
// needs no privilege. The result is not checked.
void raiseFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Pins the calling thread, so it has to run on the thread in question. Indices wrap: with cores 4
// and 5, thread 3 goes to core 5. With an empty list the scheduler stays free to choose.
void pinTo(const std::vector<int>& cpus, std::size_t index) {
    if (cpus.empty())
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpus[index % cpus.size()], &set);
    ::pthread_setaffinity_np(::pthread_self(), sizeof(set), &set);
}

// The condition is tested before the clock, so that even a zero or negative time, as setupLeft()
// can give, still finds a condition that already holds.
bool waitFor(const std::function<bool()>& pred, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

/// Starts the clients at the settings' pace.
void openPaced(const std::vector<std::shared_ptr<Client>>& clients,
               const std::vector<std::unique_ptr<asio::io_context>>& ios,
               const std::vector<std::size_t>& which, const Settings& s) {
    // Start times follow the position in `which`, counted from one common start, so a late wake-up
    // does not delay the rest: at 2000 a second, position 1000 starts at 500 ms. The client is
    // posted to the same context it was built with, chosen by its index.
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t n = 0; n < which.size(); ++n) {
        if (s.connectRate > 0)
            std::this_thread::sleep_until(
                start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(static_cast<double>(n) / s.connectRate)));
        const auto i = which[n];
        asio::post(*ios[i % ios.size()], [client = clients[i]] { client->start(); });
    }
}

struct Latency {
    double p50 = 0, p99 = 0, p999 = 0;
    std::size_t samples = 0;
};
// The percentile calls reorder `v` one after another, which leaves the results intact because each
// call selects afresh.
Latency latencyOf(std::vector<uint32_t>& v) {
    return {percentileMicros(v, 50), percentileMicros(v, 99), percentileMicros(v, 99.9), v.size()};
}
void printLatency(const char* what, const Latency& l) {
    std::printf("%s us: p50 %.1f p99 %.1f p99.9 %.1f (%zu samples)\n", what, l.p50, l.p99, l.p999,
                l.samples);
}

// Takes single cores and inclusive ranges: "4-6,9" gives 4, 5, 6, 9. An empty text gives an empty
// list, which pinTo() takes as no pinning.
std::vector<int> parseCpus(const std::string& list) {
    std::vector<int> cpus;
    std::size_t at = 0;
    while (at < list.size()) {
        auto end = list.find(',', at);
        if (end == std::string::npos)
            end = list.size();
        const auto item = list.substr(at, end - at);
        const auto dash = item.find('-');
        if (dash == std::string::npos) {
            cpus.push_back(std::stoi(item));
        } else {
            for (int c = std::stoi(item.substr(0, dash)); c <= std::stoi(item.substr(dash + 1));
                 ++c)
                cpus.push_back(c);
        }
        at = end + 1;
    }
    return cpus;
}

} // namespace

// Runs in fixed steps: options, the idle-core floor, a baseline of the server, the clients'
// set-up, one of the two measurements, then the teardown. Trouble after the set-up began sets rc
// and goes on, so that the summary is printed and the threads are joined. Status 2 is for wrong
// arguments or a server process that cannot be found or read.
int main(int argc, char** argv) {
    CLI::App app{"marbolt-loadgen: relay latency, throughput and memory per connection"};
    Settings s;
    std::string url = "ws://127.0.0.1:7350";
    std::string floorCpus, cpus;
    // An empty XDG_DATA_HOME is treated like one that is not set, and HOME is used instead.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        s.dataDir = std::string(xdg) + "/marbolt-server";
    else if (const char* home = std::getenv("HOME"))
        s.dataDir = std::string(home) + "/.local/share/marbolt-server";
    app.add_option("--url", url, "server address ws://HOST:PORT (backend modes: http://)")
        ->required();
    app.add_option("--clients", s.clients, "connections")->capture_default_str();
    app.add_option("--room-size", s.roomSize, "clients per room")->capture_default_str();
    app.add_option("--rate", s.rate, "events per second per client")->capture_default_str();
    app.add_option("--seconds", s.seconds, "measured seconds")->capture_default_str();
    app.add_option("--warmup", s.warmup, "seconds before measuring")->capture_default_str();
    app.add_option("--threads", s.threads, "load generator threads")->capture_default_str();
    app.add_option("--cpus", cpus, "cores for the load generator's threads, e.g. 4-7");
    app.add_option("--floor-cpus", floorCpus,
                   "two idle cores for the ping-pong floor (echo,ping), e.g. 12,13");
    app.add_option("--server-pid", s.serverPid, "the server's process (default: the listener)");
    app.add_option("--data", s.dataDir, "the server's data folder (for its token key)")
        ->capture_default_str();
    app.add_flag("--idle", s.idle, "hold idle connections and report memory per connection");
    app.add_option("--connect-rate", s.connectRate, "connections opened per second, 0: at once")
        ->capture_default_str();
    app.add_option("--clients-per-address", s.clientsPerAddress,
                   "clients sharing one loopback source address")
        ->capture_default_str();
    app.add_option("--address-offset", s.addressOffset,
                   "first source address (so that several generators use different ones)")
        ->capture_default_str();
    app.add_option("--ping-seconds", s.pingSeconds, "idle mode: keep-alive interval")
        ->capture_default_str();
    app.add_option("--hold", s.holdSeconds,
                   "idle mode: seconds the connections are held before measuring")
        ->capture_default_str();
    app.add_option("--floor-seconds", s.floorSeconds, "seconds of the floor before the load")
        ->capture_default_str();
    app.add_option("--setup-seconds", s.setupSeconds, "deadline for connecting and joining")
        ->capture_default_str();
    app.add_option("--spin-us", s.spinMicros, "client threads poll this long before sleeping")
        ->capture_default_str();
    loadgen::BackendLoadSettings backend;
    loadgen::addBackendOptions(app, backend);
    CLI11_PARSE(app, argc, argv);
    s.floorCpus = parseCpus(floorCpus);
    s.cpus = parseCpus(cpus);
    if (!s.floorCpus.empty() && s.floorCpus.size() != 2) {
        std::cerr << "--floor-cpus takes two cores\n";
        return 2;
    }
    // It divides the client index when the source addresses are chosen, so it must not be 0.
    s.clientsPerAddress = std::max(1, s.clientsPerAddress);
    // The backend modes reuse the relay's options, so the values are copied after parsing and
    // replace the defaults of BackendLoadSettings; clientsPerAddress, for example, is 16 here and
    // 1 there. None of the relay's set-up below is run.
    if (loadgen::isBackendMode(backend.mode)) {
        backend.connections = s.clients;
        backend.seconds = s.seconds;
        backend.warmup = s.warmup;
        backend.threads = s.threads;
        backend.serverPid = s.serverPid;
        backend.connectRate = s.connectRate;
        backend.clientsPerAddress = s.clientsPerAddress;
        backend.addressOffset = s.addressOffset;
        backend.setupSeconds = s.setupSeconds;
        return loadgen::runBackendMode(backend, url, [&s](std::size_t t) { pinTo(s.cpus, t); });
    }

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

    const auto port = static_cast<uint16_t>(std::stoi(s.port));
    if (s.serverPid == 0) {
        const auto found = loadgen::listeningPid(port);
        if (!found) {
            std::cerr << "no process of ours listens on port " << port << "; pass --server-pid\n";
            return 2;
        }
        s.serverPid = *found;
    }
    if (!loadgen::sampleProcess(s.serverPid)) {
        std::cerr << "cannot read /proc/" << s.serverPid << "\n";
        return 2;
    }

    Run run;
    // Copied once the port and the server's pid are settled; the clients read this copy from
    // several threads and it is not changed again.
    run.settings = s;
    run.key = server::loadKey(s.dataDir);
    run.runId = std::to_string(::getpid());
    const tcp::endpoint target(asio::ip::make_address(s.host == "localhost" ? "127.0.0.1" : s.host),
                               port);

    // The floor on idle cores, before any connection of this run exists.
    std::unique_ptr<loadgen::TcpFloor> floor;
    Latency floorIdle;
    // Idle mode compares no latencies, so `floor` stays null there; later uses are confined to the
    // other branch.
    if (!s.idle) {
        floor = std::make_unique<loadgen::TcpFloor>(s.floorCpus.empty() ? -1 : s.floorCpus[0],
                                                    s.floorCpus.empty() ? -1 : s.floorCpus[1]);
        floor->startSampling();
        std::this_thread::sleep_for(std::chrono::duration<double>(s.floorSeconds));
        auto samples = floor->stopSampling();
        floorIdle = latencyOf(samples);
    }

    // Taken before the clients' sockets exist but after the floor is set up, so that the
    // differences measured later belong to the connections.
    const auto kernelBefore = loadgen::sampleKernel();
    const auto processBefore = *loadgen::sampleProcess(s.serverPid);

    std::vector<std::unique_ptr<asio::io_context>> ios;
    std::vector<std::thread> threads;
    std::vector<std::shared_ptr<Client>> clients;
    for (int t = 0; t < s.threads; ++t)
        ios.push_back(std::make_unique<asio::io_context>(1));
    // A context without work stops, and the thread loop below would end before the first client is
    // posted. The guards hold it open until they are cleared in the teardown.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    guards.reserve(ios.size());
    for (auto& io : ios)
        guards.push_back(asio::make_work_guard(*io));
    for (std::size_t t = 0; t < ios.size(); ++t)
        threads.emplace_back([&io = ios[t], t, &s] {
            pinTo(s.cpus, t);
            // Optional polling before sleeping, as the server's --spin-us, so that the clients'
            // own wake-ups do not hide the relay's cost.
            const auto spin = std::chrono::microseconds(s.spinMicros);
            // A handled event renews the polling time, so a busy thread keeps polling and a quiet
            // one falls through to run_one(), which sleeps until there is work. With a spin of 0
            // the inner loop is skipped and run_one() does everything.
            while (!io->stopped()) {
                auto until = std::chrono::steady_clock::now() + spin;
                while (!io->stopped() && std::chrono::steady_clock::now() < until)
                    if (io->poll() > 0)
                        until = std::chrono::steady_clock::now() + spin;
                io->run_one();
            }
        });
    for (int i = 0; i < s.clients; ++i) {
        // Spread over loopback source addresses, as players come from many: the server caps
        // sockets per address before their hello.
        const auto source = asio::ip::make_address_v4(
            0x7f010000u + static_cast<unsigned>(s.addressOffset + i / s.clientsPerAddress));
        clients.push_back(std::make_shared<Client>(*ios[static_cast<std::size_t>(i) % ios.size()],
                                                   run, i, target, source));
    }

    int rc = 0;
    const auto setupStart = std::chrono::steady_clock::now();
    // Both waves of the set-up draw on one deadline: if opening the rooms took 20 of 60 seconds,
    // the joiners have 40 left.
    const auto setupLeft = [&] {
        return s.setupSeconds -
               std::chrono::duration<double>(std::chrono::steady_clock::now() - setupStart).count();
    };
    std::vector<std::size_t> first, second;
    for (std::size_t i = 0; i < clients.size(); ++i)
        (s.idle || clients[i]->creator() ? first : second).push_back(i);
    // Builds the condition for waitFor(). Failed clients count as settled, so that they do not
    // hold up the wait. The counters run over both waves, which is why the second wait asks for
    // the number of all clients.
    const auto settledOf = [&](std::size_t count) {
        return [&run, &s, count] {
            const int done = s.idle ? run.welcomed.load() : run.inRoom.load();
            return static_cast<std::size_t>(done) + static_cast<std::size_t>(run.failed.load()) >=
                   count;
        };
    };
    openPaced(clients, ios, first, s);
    bool setUp = waitFor(settledOf(first.size()), setupLeft());
    if (setUp && !second.empty()) {
        openPaced(clients, ios, second, s);
        setUp = waitFor(settledOf(clients.size()), setupLeft());
    }
    const double setupSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - setupStart).count();
    std::printf("setup: %d connections welcomed, %d in rooms, %d failed in %.2f s%s\n",
                run.welcomed.load(), run.inRoom.load(), run.failed.load(), setupSeconds,
                setUp ? "" : " (deadline passed)");
    // Skips both measurements but not the teardown below.
    if (!setUp || run.failed.load() > 0)
        rc = 1;

    if (s.idle && rc == 0) {
        // Held past the server's idle time-out: only the pings keep them.
        std::this_thread::sleep_for(std::chrono::duration<double>(s.holdSeconds));
        const auto kernelAfter = loadgen::sampleKernel();
        const auto processAfter = loadgen::sampleProcess(s.serverPid);
        // With a ping every 2 s, a pong from the last 5 s is accepted, so a single late answer
        // does not make a connection look dead.
        const auto recent = nowNanos() - static_cast<int64_t>(2.5 * s.pingSeconds * 1e9);
        const auto alive = std::count_if(clients.begin(), clients.end(), [&](const auto& c) {
            return !c->failed() && c->lastPong() > recent;
        });
        if (!processAfter) {
            std::printf("the server is gone\n");
            rc = 1;
        } else {
            // With 10 MB more resident memory, 4 MB of buffers, 16 MB of slab and 1000 live
            // connections, the server's kernel share is 10 MB, which makes 20,000 B per connection
            // and 50,000 connections per GB.
            const double rss = processAfter->residentBytes - processBefore.residentBytes;
            const double buffers = kernelAfter.tcpBufferBytes - kernelBefore.tcpBufferBytes;
            const double slab = kernelAfter.slabBytes - kernelBefore.slabBytes;
            // Both ends of each loopback connection are on this machine and cost the same
            // kernel objects: the server's share is half.
            const double kernel = (buffers + slab) / 2;
            const double perConnection =
                alive > 0 ? (rss + kernel) / static_cast<double>(alive) : 0;
            std::printf("idle connections alive after %.0f s: %ld of %d (failed %d, pongs %llu)\n",
                        s.holdSeconds, static_cast<long>(alive), s.clients, run.failed.load(),
                        static_cast<unsigned long long>(run.pongs.load()));
            std::printf("server rss: %.1f MB -> %.1f MB (+%.1f MB, %.0f B each)\n",
                        processBefore.residentBytes / 1e6, processAfter->residentBytes / 1e6,
                        rss / 1e6, alive > 0 ? rss / static_cast<double>(alive) : 0);
            std::printf("kernel, both ends: tcp sockets +%ld, tcp buffers +%.1f MB, slab +%.1f MB"
                        " (server's half: %.0f B each)\n",
                        kernelAfter.tcpSockets - kernelBefore.tcpSockets, buffers / 1e6, slab / 1e6,
                        alive > 0 ? kernel / static_cast<double>(alive) : 0);
            std::printf("bytes_per_connection: %.0f connections_per_gb: %.0f\n", perConnection,
                        perConnection > 0 ? 1e9 / perConnection : 0);
            if (alive < s.clients)
                rc = 1;
        }
    } else if (!s.idle && rc == 0) {
        // The timers are already ticking, so events flow from the next tick. The warm-up lets the
        // traffic settle before samples are kept.
        run.sending = true;
        std::this_thread::sleep_for(std::chrono::duration<double>(s.warmup));
        const auto start = loadgen::sampleProcess(s.serverPid);
        const auto t0 = std::chrono::steady_clock::now();
        run.measuring = true;
        // The second floor is sampled in the same window as the relay, so that the busy ratio
        // compares two figures taken under the same load.
        floor->startSampling();
        std::this_thread::sleep_for(std::chrono::duration<double>(s.seconds));
        run.measuring = false;
        auto floorSamples = floor->stopSampling();
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const auto end = loadgen::sampleProcess(s.serverPid);
        run.sending = false;
        const auto floorBusy = latencyOf(floorSamples);
        // The samples lie in the clients and may be touched only on their strands, so they are
        // asked to hand them over. An event that is still on its way is not added any more, since
        // measuring is off.
        for (auto& c : clients)
            c->flushSamples();
        const bool flushed = waitFor(
            [&] {
                const std::lock_guard lock(run.relay.mutex);
                return run.relay.flushed >= s.clients;
            },
            5);
        // Held to the end of this branch, so that a client which is late with its samples cannot
        // append to the list while the percentiles reorder it.
        const std::lock_guard lock(run.relay.mutex);
        const auto relay = latencyOf(run.relay.values);
        const double deliveriesPerSecond = static_cast<double>(run.deliveries.load()) / elapsed;
        if (!start || !end) {
            std::printf("the server is gone\n");
            rc = 1;
        } else {
            // CPU time divided by elapsed time gives cores: 25 s of user and system time over 10 s
            // are 2.5 cores. At 200,000 deliveries a second that makes 80,000 per core-second.
            const double user = end->userSeconds - start->userSeconds;
            const double system = end->systemSeconds - start->systemSeconds;
            const double cores = (user + system) / elapsed;
            std::printf("clients: %d room size: %d rate: %.1f/s each measured: %.2f s\n", s.clients,
                        s.roomSize, s.rate, elapsed);
            std::printf("deliveries: %llu (%.0f/s)\n",
                        static_cast<unsigned long long>(run.deliveries.load()),
                        deliveriesPerSecond);
            printLatency("relay latency", relay);
            printLatency("tcp ping-pong, idle cores before the load", floorIdle);
            printLatency("tcp ping-pong, during the load", floorBusy);
            std::printf("server cpu (/proc): user %.2f s system %.2f s = %.2f cores, rss %.1f MB\n",
                        user, system, cores, end->residentBytes / 1e6);
            std::printf("deliveries per server core-second: %.0f\n",
                        cores > 0 ? deliveriesPerSecond / cores : 0);
            // A relay median of 60 microseconds against a floor of 20 prints 3.00. A floor without
            // samples has a median of 0, and the ratio is then printed as 0 instead of dividing by
            // it.
            std::printf("p50_ratio: %.2f p99_ratio: %.2f (idle floor) p50_ratio_busy: %.2f "
                        "p99_ratio_busy: %.2f deliveries_per_s: %.0f\n",
                        floorIdle.p50 > 0 ? relay.p50 / floorIdle.p50 : 0,
                        floorIdle.p99 > 0 ? relay.p99 / floorIdle.p99 : 0,
                        floorBusy.p50 > 0 ? relay.p50 / floorBusy.p50 : 0,
                        floorBusy.p99 > 0 ? relay.p99 / floorBusy.p99 : 0, deliveriesPerSecond);
        }
        if (const auto why = floor->failure()) {
            std::printf("%s\n", why->c_str());
            rc = 1;
        }
        if (!flushed)
            std::printf("some clients did not hand their samples over in time\n");
        // A window without a single delivery fails the run, even if no connection was lost.
        if (run.deliveries.load() == 0 || run.failed.load() > 0 || !flushed)
            rc = 1;
    }
    std::printf("errors: %llu dropped or failed: %d\n",
                static_cast<unsigned long long>(run.errors.load()), run.failed.load());
    // Covers errors from the set-up onwards, including server messages that left the connections
    // open.
    if (run.errors.load() > 0)
        rc = 1;
    // First the flag, then the closing, so that the errors caused by the closing are not reported.
    run.stopping = true;
    for (auto& c : clients)
        c->stop();
    guards.clear();
    // Gives the posted stops time to run while the contexts are still working; after that, stop()
    // ends whatever is left.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (auto& io : ios)
        io->stop();
    // The handlers refer to `run` and the clients, so the threads must have ended before main()
    // returns and destroys them.
    for (auto& t : threads)
        t.join();
    return rc;
}
