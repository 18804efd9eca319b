/*
 * Loads a server's backend over HTTP and reports throughput, latency, errors and the server's CPU
 * and disk cost per operation. runBackendMode() conducts the run: it starts the io threads, opens
 * the connections, waits for their set-up to settle, then moves them through warm-up, measurement
 * and stop by flipping atomic flags in one shared BackendRun. A connection chains itself from
 * answer to next request, keeps its own counters while the load runs, and adds them to the shared
 * run under its mutex when it ends. Percentiles and totals are computed after the threads have
 * been joined.
 */
#include "backend_modes.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "proc_stats.h"

namespace loadgen {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

enum class Mode { GuestLogin, ProfileWrite };

/// Everything the connections of one run share. The counters of the measured window are merged
/// from each connection once it is done.
struct BackendRun {
    // The fields from here to returningIds are filled before the io threads start and not changed
    // afterwards, so connections read them without the mutex.
    BackendLoadSettings settings;
    Mode mode = Mode::GuestLogin;
    std::string host;
    tcp::endpoint target;
    std::string runId;
    std::vector<std::string> returningIds; ///< guest-login: made during the set-up
    // A connection adds to exactly one of setUp and setupFailed, once; the set-up is over when
    // their sum reaches the number of connections.
    std::atomic<int> setUp{0};
    std::atomic<int> setupFailed{0};
    // Raised by a connection after its counters are merged, so a full count means that the totals
    // are complete.
    std::atomic<int> finished{0};
    // Has to be true before begin() is called; once it is false, the next schedule() of a
    // connection ends its load.
    std::atomic<bool> loading{false};
    std::atomic<bool> measuring{false};

    std::mutex mutex;                ///< guards what follows
    std::vector<uint32_t> latencies; ///< microseconds, measured window only
    std::map<std::string, uint64_t> errors;
    std::map<std::string, uint64_t> setupErrors;
    uint64_t ok = 0;
    uint64_t failed = 0;
    uint64_t returning = 0;
    // Counts a read-back that failed as well as one that showed an older write; a single one fails
    // the run.
    uint64_t lostWrites = 0;
    uint64_t verified = 0;
};

/// One keep-alive connection: its set-up (logins), then one request at a time, paced, until the
/// run stops; a profile writer then reads its last write back.
class BackendConnection : public std::enable_shared_from_this<BackendConnection> {
public:
    // The stream and the timer share one io_context run by one thread, so the handlers of a
    // connection do not overlap and its members need no lock. The seed depends on the index alone,
    // so connection 7 draws the same random sequence in a later run. `run` is held by reference
    // and must outlive the connection.
    BackendConnection(asio::io_context& io, BackendRun& run, int index, asio::ip::address source)
        : stream_(io), timer_(io), run_(run), index_(index), source_(std::move(source)),
          random_(static_cast<uint32_t>(index) * 2654435761u + 1) {}

    // Called from the main thread, so it only posts. A failed connect also continues into
    // setupNext(), where the first login, if there is one to make, reports the failure.
    void start() {
        asio::post(stream_.get_executor(),
                   [self = shared_from_this()] { self->connect([self] { self->setupNext(); }); });
    }

    /// Starts the load; `offset` spreads the first requests of paced connections.
    void begin(Clock::duration offset) {
        // next_ belongs to the io thread, so the first slot is set there. At 1000 requests a
        // second in total, the connections get offsets of 0 ms, 1 ms, 2 ms and so on.
        asio::post(stream_.get_executor(), [self = shared_from_this(), offset] {
            self->next_ = Clock::now() + offset;
            self->schedule();
        });
    }

private:
    using Answer = std::function<void(int status, const json& body)>;

    // --- connection and requests ---

    void connect(std::function<void()> then) {
        // `then` is called once, after success or, by way of transportFailed(), after failure;
        // call() tells the two apart by pendingFailure_.
        beast::error_code ec;
        auto& socket = stream_.socket();
        // Opening a socket that is already open fails, so what is left of an earlier connection
        // goes first.
        if (socket.is_open())
            socket.close(ec);
        // Opened by hand so that the source address can be bound before connecting; port 0 lets
        // the kernel choose a free port.
        socket.open(tcp::v4(), ec);
        if (!ec)
            socket.bind(tcp::endpoint(source_, 0), ec);
        if (ec)
            return transportFailed("bind", then);
        stream_.expires_after(deadline());
        stream_.async_connect(run_.target, [self = shared_from_this(),
                                            then = std::move(then)](beast::error_code ec) {
            if (ec)
                return self->transportFailed(ec == beast::error::timeout ? "Timeout" : "connect",
                                             then);
            // Turns off Nagle's algorithm, which could hold small writes back and add to the
            // measured latency.
            self->stream_.socket().set_option(tcp::no_delay(true));
            self->open_ = true;
            then();
        });
    }

    std::chrono::nanoseconds deadline() const {
        return std::chrono::nanoseconds(static_cast<int64_t>(run_.settings.deadlineMs * 1e6));
    }

    /// Posts one operation and calls `answer` with its status and body; a failed transport is
    /// answered with status 0 and the failure's name as the body's "error".
    void call(const char* operation, json body, Answer answer) {
        // A connect that failed on behalf of this request left its name here. It is cleared before
        // answering, because the answer may lead straight to another call(), which should try to
        // connect again.
        if (!pendingFailure_.empty()) {
            const auto name = std::move(pendingFailure_);
            pendingFailure_.clear();
            return answer(0, json{{"error", name}});
        }
        // Connects on demand and then repeats this call with the same arguments. On the second
        // pass either open_ is set or pendingFailure_ holds the reason, so a request makes one
        // connect attempt at most. `operation` is kept as a bare pointer across the wait and must
        // outlive it, as the string literals passed here do.
        if (!open_)
            return connect([self = shared_from_this(), operation, body = std::move(body),
                            answer = std::move(answer)]() mutable {
                self->call(operation, std::move(body), std::move(answer));
            });
        // request_ is a member because async_write refers to it until it completes. It can be
        // reused because a connection has one request at a time; the reset drops the previous
        // headers.
        request_ = {};
        request_.method(http::verb::post);
        request_.target(std::string("/backend/") + operation);
        request_.version(11);
        request_.set(http::field::host, run_.host);
        request_.set(http::field::content_type, "application/json");
        if (!ticket_.empty())
            request_.set(http::field::authorization, "Bearer " + ticket_);
        request_.keep_alive(true);
        request_.body() = body.dump();
        request_.prepare_payload();
        // One deadline covers the write and the read, as read() does not renew it: with 2000 ms, a
        // write that takes 500 ms leaves 1500 ms for the answer.
        stream_.expires_after(deadline());
        http::async_write(stream_, request_,
                          [self = shared_from_this(),
                           answer = std::move(answer)](beast::error_code ec, std::size_t) mutable {
                              if (ec)
                                  return self->answerFailure(ec, "write", answer);
                              self->read(std::move(answer));
                          });
    }

    void read(Answer answer) {
        response_ = {};
        http::async_read(stream_, buffer_, response_,
                         [self = shared_from_this(),
                          answer = std::move(answer)](beast::error_code ec, std::size_t) {
                             if (ec)
                                 return self->answerFailure(ec, "read", answer);
                             // The server wants to close after this answer. Closing before
                             // answer() runs makes the next call() reconnect instead of writing to
                             // a connection that is going away; the response stays readable in
                             // response_.
                             if (!self->response_.keep_alive())
                                 self->closeSocket();
                             // Parses without exceptions: a body that is not JSON becomes a
                             // discarded value, in which errorName() finds nothing.
                             auto body = json::parse(self->response_.body(), nullptr, false);
                             const int status = static_cast<int>(self->response_.result_int());
                             // Gives a failure without a usable body a name to be counted by, for
                             // example "HTTP 503".
                             if (status != 200 && (!body.is_object() || !body.contains("error")))
                                 body = json{{"error", "HTTP " + std::to_string(status)}};
                             answer(status, body);
                         });
    }

    void answerFailure(beast::error_code ec, const char* what, const Answer& answer) {
        // The connection is given up after a failed or timed-out exchange, so that a late answer
        // cannot be taken for that of the next request.
        closeSocket();
        answer(0, json{{"error", ec == beast::error::timeout ? "Timeout" : what}});
    }

    void transportFailed(const char* what, const std::function<void()>& then) {
        closeSocket();
        // A failed connect is the answer of the request that waited for it, after a pause so
        // that a server that is gone is not hammered.
        timer_.expires_after(std::chrono::milliseconds(100));
        // `then` is copied because the caller's reference may be gone when the pause ends. The
        // name is stored before `then` runs, as call() looks at it first.
        timer_.async_wait([self = shared_from_this(), what, then](beast::error_code) {
            self->pendingFailure_ = what;
            then();
        });
    }

    void closeSocket() {
        // A stale flag would skip the reconnect, and bytes left in the buffer would be parsed as
        // the start of the next response, so both are reset with the socket.
        open_ = false;
        beast::error_code ignored;
        stream_.socket().close(ignored);
        buffer_.clear();
    }

    static std::string errorName(const json& body) {
        const auto it = body.find("error");
        return it != body.end() && it->is_string() ? it->get<std::string>() : "unreadable answer";
    }

    // --- set-up: not counted ---

    void setupNext() {
        // A profile writer logs in once; the second pass finds the ticket stored and ends the
        // set-up.
        if (run_.mode == Mode::ProfileWrite) {
            if (!ticket_.empty())
                return setupDone();
            return login("w-" + run_.runId + "-" + std::to_string(index_),
                         [self = shared_from_this()](const json& ok) {
                             self->ticket_ = ok.value("SessionTicket", "");
                             self->setupNext();
                         });
        }
        // Connection i makes the returning ids i, i + C, i + 2C, ...
        const auto n = static_cast<std::size_t>(index_) +
                       setupCount_ * static_cast<std::size_t>(run_.settings.connections);
        // With 10,000 ids and 100 connections, connection 3 makes 3, 103 and so on up to 9903, and
        // stops when n reaches 10,003. The ids are split without overlap and without a shared
        // counter.
        if (n >= run_.returningIds.size())
            return setupDone();
        ++setupCount_;
        login(run_.returningIds[n],
              [self = shared_from_this()](const json&) { self->setupNext(); });
    }

    void login(const std::string& customId, std::function<void(const json&)> then) {
        call("LoginWithCustomID", loginBody(customId),
             [self = shared_from_this(), then = std::move(then)](int status, const json& body) {
                 // There is no retry: one refused login ends this connection's set-up as failed,
                 // and that alone keeps the load from starting.
                 if (status != 200) {
                     self->recordSetupError(errorName(body));
                     return self->setupFailed();
                 }
                 then(body);
             });
    }

    // CreateAccount is sent for returning ids too, since the set-up makes them through the same
    // request; guestLogin() tells the cases apart by NewlyCreated.
    json loginBody(const std::string& customId) const {
        return {
            {"TitleId", run_.settings.titleId}, {"CustomId", customId}, {"CreateAccount", true}};
    }

    void recordSetupError(const std::string& name) {
        const std::lock_guard lock(run_.mutex);
        ++run_.setupErrors[name];
    }
    void setupDone() { run_.setUp.fetch_add(1); }
    void setupFailed() { run_.setupFailed.fetch_add(1); }

    // --- the load ---

    void schedule() {
        // The one exit from the load loop. A request in flight is answered and counted first,
        // since schedule() runs again only from its completion.
        if (!run_.loading.load(std::memory_order_relaxed))
            return finish();
        const auto rate = run_.settings.targetRate;
        if (rate <= 0) {
            // Closed loop: the next request goes as soon as the last is answered.
            return asio::post(stream_.get_executor(),
                              [self = shared_from_this()] { self->issue(Clock::now()); });
        }
        // The total rate is shared evenly: 100 connections at 1000 requests a second have one slot
        // every 100 ms each.
        const auto interval =
            std::chrono::nanoseconds(static_cast<int64_t>(1e9 * run_.settings.connections / rate));
        const auto intended = next_;
        // Slots are counted from the previous slot, not from now. After an answer that took 250 ms
        // with slots 100 ms apart, the overdue timers fire at once and the connection catches up
        // instead of lowering the rate.
        next_ += interval;
        timer_.expires_at(intended);
        timer_.async_wait(
            [self = shared_from_this(), intended](beast::error_code) { self->issue(intended); });
    }

    /// Sends the mode's operation; latency counts from `intended`, so that a late send (the
    /// last answer came after this request's slot) is charged to the server, not hidden.
    void issue(Clock::time_point intended) {
        // Fixed when sending: a request of the warm-up stays uncounted even if it is answered in
        // the window, and one sent in the window counts even if it is answered later.
        const bool measured = run_.measuring.load(std::memory_order_relaxed);
        auto done = [self = shared_from_this(), intended, measured](bool ok,
                                                                    const std::string& error) {
            if (measured) {
                if (ok) {
                    ++self->ok_;
                    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                            Clock::now() - intended)
                                            .count();
                    // Held at the 32-bit limit, a little over 71 minutes in microseconds, instead
                    // of wrapping to a small value.
                    self->latencies_.push_back(
                        static_cast<uint32_t>(std::min<int64_t>(micros, UINT32_MAX)));
                } else {
                    ++self->failed_;
                    ++self->errors_[error];
                }
            }
            self->schedule();
        };
        if (run_.mode == Mode::GuestLogin)
            return guestLogin(measured, std::move(done));
        profileWrite(std::move(done));
    }

    void guestLogin(bool measured, std::function<void(bool, const std::string&)> done) {
        std::uniform_real_distribution<double> share(0, 1);
        // The draw lies in [0, 1), so a share of 1 takes a returning id each time and 0 takes
        // none. With no returning ids, new ones are used whatever the share.
        const bool returning =
            !run_.returningIds.empty() && share(random_) < run_.settings.returningShare;
        std::string id;
        if (returning) {
            std::uniform_int_distribution<std::size_t> pick(0, run_.returningIds.size() - 1);
            id = run_.returningIds[pick(random_)];
        } else {
            id = "n-" + run_.runId + "-" + std::to_string(index_) + "-" + std::to_string(++fresh_);
        }
        if (measured && returning)
            ++returning_;
        call("LoginWithCustomID", loginBody(id),
             [done = std::move(done), returning](int status, const json& body) {
                 if (status != 200)
                     return done(false, errorName(body));
                 const auto created = body.find("NewlyCreated");
                 // Status 200 is not enough: NewlyCreated must be true for a new id and false for
                 // a returning one. A returning login answered with true is counted as a failure.
                 if (created == body.end() || !created->is_boolean() ||
                     created->get<bool>() == returning)
                     return done(false, returning ? "returning id made anew" : "new id not made");
                 done(true, {});
             });
    }

    /// The value of key `k` in write `seq`: "seq:k:" padded to the value size.
    std::string valueOf(uint64_t seq, int k) const {
        // The number comes first so that verify() can read it back: write 17, key 0 and 32 bytes
        // give "17:0:" and 27 times x. A size below the prefix's length does not cut it, so the
        // number survives.
        auto value = std::to_string(seq) + ":" + std::to_string(k) + ":";
        if (value.size() < static_cast<std::size_t>(run_.settings.valueBytes))
            value.resize(static_cast<std::size_t>(run_.settings.valueBytes), 'x');
        return value;
    }

    void profileWrite(std::function<void(bool, const std::string&)> done) {
        // Counted before sending, so that a write whose answer is lost still has a number that
        // verify() accepts.
        const auto seq = ++sent_;
        json data = json::object();
        for (int k = 0; k < run_.settings.keys; ++k)
            data["k" + std::to_string(k)] = valueOf(seq, k);
        call(
            "UpdateUserData", json{{"Data", std::move(data)}, {"Permission", "Public"}},
            [self = shared_from_this(), done = std::move(done), seq](int status, const json& body) {
                if (status == 200)
                    self->acked_ = std::max(self->acked_, seq);
                done(status == 200, status == 200 ? std::string() : errorName(body));
            });
    }

    /// Reads key k0 back: it must hold the last acknowledged write or one sent after it.
    void verify() {
        call("GetUserData", json{{"Keys", json::array({"k0"})}},
             [self = shared_from_this()](int status, const json& body) {
                 bool kept = false;
                 if (status == 200) {
                     // A missing key gives an empty string and thus 0, which fails the check, as
                     // finish() comes here only with acked_ above 0. For "17:0:xxx" strtoull stops
                     // at the colon and yields 17.
                     const auto value =
                         body.value(json::json_pointer("/Data/k0/Value"), std::string());
                     const auto seq = value.empty() ? 0 : std::strtoull(value.c_str(), nullptr, 10);
                     // If 17 was acknowledged last and 18 was sent without an acknowledgement, 17
                     // and 18 both pass, while 16 is a lost write.
                     kept = seq >= self->acked_ && seq <= self->sent_;
                 }
                 {
                     // The inner scope releases the mutex before merge() locks it again, as
                     // std::mutex is not recursive.
                     const std::lock_guard lock(self->run_.mutex);
                     ++self->run_.verified;
                     if (!kept)
                         ++self->run_.lostWrites;
                 }
                 self->merge();
             });
    }

    void finish() {
        if (run_.mode == Mode::ProfileWrite && acked_ > 0)
            return verify();
        merge();
    }

    void merge() {
        {
            // Runs once per connection, from finish() or at the end of verify(): the counters are
            // added without being reset, so a second call would count them twice.
            const std::lock_guard lock(run_.mutex);
            run_.latencies.insert(run_.latencies.end(), latencies_.begin(), latencies_.end());
            for (const auto& [name, count] : errors_)
                run_.errors[name] += count;
            run_.ok += ok_;
            run_.failed += failed_;
            run_.returning += returning_;
        }
        closeSocket();
        run_.finished.fetch_add(1);
    }

    beast::tcp_stream stream_;
    asio::steady_timer timer_;
    BackendRun& run_;
    int index_;
    asio::ip::address source_;
    std::mt19937 random_;
    beast::flat_buffer buffer_;
    http::request<http::string_body> request_;
    http::response<http::string_body> response_;
    bool open_ = false;
    std::string pendingFailure_;
    std::string ticket_;
    std::size_t setupCount_ = 0;
    Clock::time_point next_{};
    // Counts through warm-up and measurement alike, so that a connection does not use a new id
    // twice.
    uint64_t fresh_ = 0;
    uint64_t sent_ = 0;  ///< profile writes sent
    uint64_t acked_ = 0; ///< the last acknowledged one
    // measured window, merged at the end
    std::vector<uint32_t> latencies_;
    std::map<std::string, uint64_t> errors_;
    uint64_t ok_ = 0;
    uint64_t failed_ = 0;
    uint64_t returning_ = 0;
};

// Picks one rank without a full sort, and reorders `v` in doing so. 1000 samples at p 99 give k =
// 990, the 991st smallest; 50 samples at p 99.9 give 49.95, limited to 49, the largest. The
// division turns microseconds into milliseconds.
double percentileMs(std::vector<uint32_t>& v, double p) {
    if (v.empty())
        return 0;
    const auto k = static_cast<std::size_t>(std::min<double>(
        static_cast<double>(v.size() - 1), p / 100.0 * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k] / 1000.0;
}

// Polls from the calling thread, so `done` should read atomics or take a lock. The condition is
// tested before the clock, so it is looked at once even when no time is left.
bool waitUntil(const std::function<bool()>& done, double seconds) {
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(seconds));
    while (!done()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string namesOf(const std::map<std::string, uint64_t>& counts) {
    if (counts.empty())
        return "none";
    std::string text;
    for (const auto& [name, count] : counts)
        text += (text.empty() ? "" : ", ") + name + " " + std::to_string(count);
    return text;
}

/// Bytes the process wrote (write system calls) and sent to the disk, from /proc/PID/io: what a
/// durable operation costs the store.
struct DiskWrites {
    double written = 0; ///< wchar
    double toDisk = 0;  ///< write_bytes
};
// A file that cannot be opened and one without a wchar line both give nullopt, and the report then
// leaves out the writes per operation.
std::optional<DiskWrites> diskWritesOf(int pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    if (!io)
        return std::nullopt;
    DiskWrites writes;
    std::string name;
    double value = 0;
    bool any = false;
    while (io >> name >> value) {
        if (name == "wchar:") {
            writes.written = value;
            any = true;
        } else if (name == "write_bytes:") {
            writes.toDisk = value;
        }
    }
    return any ? std::optional(writes) : std::nullopt;
}

// Raises the soft limit on open files to the hard limit, which needs no privilege. Connections
// take a descriptor each, so a low soft limit would cap the load. A refusal is ignored.
void raiseFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

bool isBackendMode(const std::string& mode) {
    return mode == "guest-login" || mode == "profile-write";
}

// The options are bound to the fields of `s`, which must live until parsing is over. The fields
// shared with the relay are not registered here; the caller copies them in after parsing.
void addBackendOptions(CLI::App& app, BackendLoadSettings& s) {
    app.add_option("--mode", s.mode,
                   "relay: rooms raising events (the default); guest-login: LoginWithCustomID "
                   "with new and returning custom ids; profile-write: UpdateUserData of a few "
                   "keys, each answered once durable, after logins that are not counted")
        ->check(CLI::IsMember({"relay", "guest-login", "profile-write"}))
        ->capture_default_str();
    app.add_option("--target-rate", s.targetRate,
                   "backend modes: requests per second of all connections together, paced; 0: "
                   "each connection sends again as soon as it is answered")
        ->capture_default_str();
    app.add_option("--returning", s.returningShare,
                   "guest-login: share of logins with an id made before the warm-up")
        ->check(CLI::Range(0.0, 1.0))
        ->capture_default_str();
    app.add_option("--accounts", s.accounts, "guest-login: returning ids made in the set-up")
        ->capture_default_str();
    app.add_option("--keys", s.keys, "profile-write: keys per write")
        ->check(CLI::Range(1, 32))
        ->capture_default_str();
    app.add_option("--value-bytes", s.valueBytes, "profile-write: bytes per value")
        ->capture_default_str();
    app.add_option("--deadline-ms", s.deadlineMs, "backend modes: deadline of each request")
        ->capture_default_str();
    app.add_option("--max-error-share", s.maxErrorShare,
                   "backend modes: failed requests allowed, as a share of the measured ones")
        ->capture_default_str();
    app.add_option("--title-id", s.titleId, "backend modes: the TitleId sent")
        ->capture_default_str();
    app.footer("The backend modes use --clients keep-alive connections (--clients-per-address, "
               "--address-offset and --connect-rate as for the relay), --threads, --cpus, "
               "--seconds and --warmup. The server's login budgets (--login-rate, "
               "--account-login-rate) must allow the rate asked for, or logins are refused "
               "TooManyRequests. The last line is `ops_per_s: N p99_ms: M`.");
}

int runBackendMode(const BackendLoadSettings& s, const std::string& url,
                   const std::function<void(std::size_t)>& pin) {
    BackendRun run;
    run.settings = s;
    // Any other name counts as profile-write, so the caller has to check it with isBackendMode()
    // first.
    run.mode = s.mode == "guest-login" ? Mode::GuestLogin : Mode::ProfileWrite;
    auto rest = url;
    for (const std::string scheme : {"http://", "ws://"})
        if (rest.rfind(scheme, 0) == 0)
            rest = rest.substr(scheme.size());
    while (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    const auto colon = rest.rfind(':');
    if (colon == std::string::npos || rest.find("://") != std::string::npos) {
        std::cerr << "--url must be http://HOST:PORT\n";
        return 2;
    }
    run.host = rest;
    const auto host = rest.substr(0, colon);
    const auto port = static_cast<uint16_t>(std::stoi(rest.substr(colon + 1)));
    // make_address parses numeric addresses and resolves no names, so localhost is translated by
    // hand.
    run.target =
        tcp::endpoint(asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host), port);
    if (s.connections < 1) {
        std::cerr << "--clients must be at least 1\n";
        return 2;
    }
    raiseFileLimit();

    int serverPid = s.serverPid;
    if (serverPid == 0) {
        const auto found = listeningPid(port);
        if (!found) {
            std::cerr << "no process of ours listens on port " << port << "; pass --server-pid\n";
            return 2;
        }
        serverPid = *found;
    }
    // A trial read, so that a wrong pid is reported before the load and not after it.
    if (!sampleProcess(serverPid)) {
        std::cerr << "cannot read /proc/" << serverPid << "\n";
        return 2;
    }

    // Ids of this run only, so that a "new" id is new on a server that kept earlier runs.
    run.runId = std::to_string(::getpid()) + "-" +
                std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
    if (run.mode == Mode::GuestLogin)
        for (int n = 0; n < s.accounts; ++n)
            run.returningIds.push_back("g-" + run.runId + "-" + std::to_string(n));

    std::vector<std::unique_ptr<asio::io_context>> ios;
    // One context per thread keeps the handlers of a connection on a single thread; the hint of 1
    // tells Asio so.
    for (int t = 0; t < std::max(1, s.threads); ++t)
        ios.push_back(std::make_unique<asio::io_context>(1));
    // Without a guard, run() would return as soon as it found no work, and the threads start
    // before a connection has posted any.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    guards.reserve(ios.size());
    for (auto& io : ios)
        guards.push_back(asio::make_work_guard(*io));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < ios.size(); ++t)
        threads.emplace_back([&io = *ios[t], t, &pin] {
            pin(t);
            io.run();
        });
    std::vector<std::shared_ptr<BackendConnection>> connections;
    for (int i = 0; i < s.connections; ++i) {
        // Spread over loopback source addresses, as players come from many addresses and the
        // server budgets logins per address.
        const auto source = asio::ip::make_address_v4(
            0x7f010000u +
            static_cast<unsigned>(s.addressOffset + i / std::max(1, s.clientsPerAddress)));
        // Neighbours share a source: with 16 per address and no offset, connection 40 gets 40 / 16
        // = 2, which is 127.1.0.2.
        connections.push_back(std::make_shared<BackendConnection>(
            *ios[static_cast<std::size_t>(i) % ios.size()], run, i, source));
    }

    // Set-up: connections opened at the asked pace, then their logins.
    const auto setupStart = Clock::now();
    for (std::size_t i = 0; i < connections.size(); ++i) {
        if (s.connectRate > 0)
            std::this_thread::sleep_until(
                setupStart +
                std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(static_cast<double>(i) / s.connectRate)));
        connections[i]->start();
    }
    // Failures count as settled, so the wait ends once the connections have reported and not at
    // the deadline.
    const bool setUp = waitUntil(
        [&] { return run.setUp.load() + run.setupFailed.load() >= s.connections; }, s.setupSeconds);
    std::printf("mode: %s connections: %d target: %s set-up: %d ready, %d failed in %.2f s%s\n",
                s.mode.c_str(), s.connections,
                s.targetRate > 0 ? (std::to_string(static_cast<long>(s.targetRate)) + "/s").c_str()
                                 : "closed loop",
                run.setUp.load(), run.setupFailed.load(),
                std::chrono::duration<double>(Clock::now() - setupStart).count(),
                setUp ? "" : " (deadline passed)");
    int rc = 0;
    // One failed connection is enough to skip the load. The io threads are still running, hence
    // the lock; they are stopped and joined below before the status is returned.
    if (!setUp || run.setupFailed.load() > 0) {
        const std::lock_guard lock(run.mutex);
        std::printf("set-up errors: %s\n", namesOf(run.setupErrors).c_str());
        rc = 1;
    }

    double elapsed = 0;
    std::optional<ProcessSample> start, end;
    std::optional<DiskWrites> ioBefore, ioAfter;
    bool finished = false;
    if (rc == 0) {
        // Set before begin(), since schedule() would otherwise see false and finish the connection
        // at once.
        run.loading = true;
        const auto slot = s.targetRate > 0 ? 1e9 / s.targetRate : 0.0;
        for (std::size_t i = 0; i < connections.size(); ++i)
            connections[i]->begin(
                std::chrono::nanoseconds(static_cast<int64_t>(slot * static_cast<double>(i))));
        std::this_thread::sleep_for(std::chrono::duration<double>(s.warmup));
        // The server's counters are read just outside the window, before it opens and after it
        // closes, and the report uses their differences.
        start = sampleProcess(serverPid);
        ioBefore = diskWritesOf(serverPid);
        const auto t0 = Clock::now();
        run.measuring = true;
        std::this_thread::sleep_for(std::chrono::duration<double>(s.seconds));
        run.measuring = false;
        elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        end = sampleProcess(serverPid);
        ioAfter = diskWritesOf(serverPid);
        run.loading = false;
        // Leaves one deadline for the request in flight and one for the read-back, plus five
        // seconds: 2 * 2000 / 1000 + 5 = 9 s.
        finished = waitUntil([&] { return run.finished.load() >= s.connections; },
                             2 * s.deadlineMs / 1000 + 5);
    }

    // stop() ends the contexts even if a timer or a read is still pending, and the joins ensure
    // that no handler touches `run` from here on.
    guards.clear();
    for (auto& io : ios)
        io->stop();
    for (auto& t : threads)
        t.join();
    if (rc != 0)
        return rc;

    const std::lock_guard lock(run.mutex);
    const double opsPerSecond = elapsed > 0 ? static_cast<double>(run.ok) / elapsed : 0;
    const double p50 = percentileMs(run.latencies, 50);
    const double p99 = percentileMs(run.latencies, 99);
    const double p999 = percentileMs(run.latencies, 99.9);
    std::printf("measured: %.2f s after %.1f s of warm-up\n", elapsed, s.warmup);
    std::printf("operations: %llu acknowledged, %llu failed, %.0f/s\n",
                static_cast<unsigned long long>(run.ok),
                static_cast<unsigned long long>(run.failed), opsPerSecond);
    if (run.mode == Mode::GuestLogin)
        std::printf("returning ids: %llu of the measured logins (%d made in the set-up)\n",
                    static_cast<unsigned long long>(run.returning), s.accounts);
    std::printf("latency ms: p50 %.2f p99 %.2f p99.9 %.2f (%zu samples)\n", p50, p99, p999,
                run.latencies.size());
    if (start && end) {
        const double user = end->userSeconds - start->userSeconds;
        const double system = end->systemSeconds - start->systemSeconds;
        std::printf("server cpu (/proc): user %.2f s system %.2f s = %.2f cores, rss %.1f MB\n",
                    user, system, elapsed > 0 ? (user + system) / elapsed : 0,
                    end->residentBytes / 1e6);
    } else {
        std::printf("the server is gone\n");
        rc = 1;
    }
    if (ioBefore && ioAfter && run.ok > 0) {
        // Includes the answers' socket writes; to the disk counts what reached the device.
        const auto ops = static_cast<double>(run.ok);
        std::printf("server writes per operation (/proc io): %.0f B by system calls, %.0f B to "
                    "the disk\n",
                    (ioAfter->written - ioBefore->written) / ops,
                    (ioAfter->toDisk - ioBefore->toDisk) / ops);
    }
    std::printf("errors: %s\n", namesOf(run.errors).c_str());
    if (run.mode == Mode::ProfileWrite)
        std::printf("read back: %llu accounts, %llu lost an acknowledged write\n",
                    static_cast<unsigned long long>(run.verified),
                    static_cast<unsigned long long>(run.lostWrites));
    if (!finished) {
        std::printf("some connections did not finish in time\n");
        rc = 1;
    }
    const auto attempted = run.ok + run.failed;
    // A lost write fails the run whatever the error share. With a share of 0.001 and 10,000
    // attempts, 10 failures still pass and 11 do not.
    if (run.ok == 0 || run.lostWrites > 0 ||
        static_cast<double>(run.failed) > s.maxErrorShare * static_cast<double>(attempted))
        rc = 1;
    std::printf("ops_per_s: %.0f p99_ms: %.2f\n", opsPerSecond, p99);
    return rc;
}

} // namespace loadgen
