#pragma once
// A real server core with the standard services, a real SQLite file in a fresh data folder and
// a virtual clock. Calls go through Server::http; the test's thread plays the core's strand:
// it runs what the store and hashing threads post back until the answer is there.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "server/core/log.h"
#include "server/core/server.h"
#include "server/services.h"
#include "tests/server/storage/temp_folder.h"

namespace backend_test {

using nlohmann::json;

/// A clock the test moves; read from the store's thread too.
class TestClock final : public server::Clock {
public:
    server::Time now() const override { return server::Time(nanos_.load()); }
    int64_t unixSeconds() const override { return 1'800'000'000 + nanos_.load() / 1'000'000'000; }
    void advance(std::chrono::seconds by) {
        nanos_ += std::chrono::duration_cast<std::chrono::nanoseconds>(by).count();
    }

private:
    std::atomic<int64_t> nanos_{0};
};

/// An answer: HTTP status and the JSON body (null when the body is not JSON).
struct Answer {
    int status = 0;
    json body;
    server::HttpResponse raw;
    std::string error() const { return body.is_object() ? body.value("error", "") : ""; }
};

/// Frames the core sends to one connection, kept for the test to read.
class RecordingConnection final : public server::Connection {
public:
    void send(protocol::FrameKind, server::SharedFrame frame) override { frames.push_back(*frame); }
    void close() override { closed = true; }
    std::vector<std::string> frames;
    bool closed = false;
};

/// Backend settings fit for tests: cheap password hashes, a known title.
inline server::backend::BackendOptions testOptions() {
    server::backend::BackendOptions options;
    options.titleId = "T1";
    options.passwords = {.memoryBytes = 64 * 1024, .passes = 1};
    return options;
}

/// One server over a data folder; a second Backend over the same folder is a restart.
class Backend {
public:
    explicit Backend(const std::filesystem::path& dataDir,
                     const server::backend::BackendOptions& options = testOptions(),
                     server::Config config = {}, server::TokenKey key = server::randomKey(),
                     const server::analytics::AnalyticsOptions& analytics = {})
        : key_(key), core_(withData(std::move(config), dataDir), clock_, key_,
                           server::standardServices(options, {}, analytics)) {
        core_.setWaker([this] {
            std::lock_guard lock(mutex_);
            ++wakes_;
            wake_.notify_all();
        });
    }
    ~Backend() { core_.setWaker({}); }

    /// Sends a request; `done` runs on this thread once the core answers.
    void send(const server::HttpRequest& request, std::function<void(server::HttpResponse)> done) {
        core_.http(request, [this, done = std::move(done)](server::HttpResponse response) {
            done(std::move(response));
            std::lock_guard lock(mutex_);
            ++wakes_;
            wake_.notify_all();
        });
    }

    /// Runs posted work until `pred` holds; throws when nothing arrives for ten seconds.
    void runUntil(const std::function<bool()>& pred) {
        while (!pred()) {
            if (core_.runPosted() > 0)
                continue;
            std::unique_lock lock(mutex_);
            const auto seen = wakes_;
            if (!wake_.wait_for(lock, std::chrono::seconds(10), [&] { return wakes_ != seen; }))
                throw std::runtime_error("the server never answered");
        }
    }

    server::HttpResponse http(const server::HttpRequest& request) {
        std::optional<server::HttpResponse> response;
        send(request, [&](server::HttpResponse r) { response = std::move(r); });
        runUntil([&] { return response.has_value(); });
        return std::move(*response);
    }

    /// POST /backend/OPERATION with the body, and the ticket when there is one.
    Answer call(const std::string& operation, const json& body, const std::string& ticket = {}) {
        auto raw = http(request(operation, body, ticket));
        Answer answer{raw.status, json::parse(raw.body, nullptr, false), raw};
        if (answer.body.is_discarded())
            answer.body = nullptr;
        return answer;
    }

    static server::HttpRequest request(const std::string& operation, const json& body,
                                       const std::string& ticket = {}) {
        server::HttpRequest request{"POST", "/backend/" + operation, body.dump()};
        request.peerAddress = "192.0.2.1";
        request.headers.emplace_back("Host", "127.0.0.1:8080");
        if (!ticket.empty())
            request.headers.emplace_back("Authorization", "Bearer " + ticket);
        return request;
    }

    /// A guest account: its PlayFabId and SessionTicket.
    std::pair<std::string, std::string> guest(const std::string& customId) {
        const auto answer =
            call("LoginWithCustomID",
                 {{"TitleId", "T1"}, {"CustomId", customId}, {"CreateAccount", true}});
        if (answer.status != 200)
            throw std::runtime_error("guest login failed: " + answer.raw.body);
        return {answer.body["PlayFabId"], answer.body["SessionTicket"]};
    }

    /// Opens a rooms connection and says hello with the token; the frames it got back.
    std::vector<std::string> hello(const std::string& user, const std::string& token) {
        auto connection = std::make_shared<RecordingConnection>();
        const auto id = core_.open(connection, "192.0.2.1");
        const json hello = {{"op", "hello"},
                            {"user", user},
                            {"token", token},
                            {"version", "1.4"},
                            {"service", "rooms"}};
        core_.receive(id, hello.dump());
        core_.closed(id);
        return connection->frames;
    }

    server::Server& core() { return core_; }
    TestClock& clock() { return clock_; }
    const server::TokenKey& key() const { return key_; }

private:
    static server::Config withData(server::Config config, const std::filesystem::path& dir) {
        config.dataDir = dir.string();
        return config;
    }

    TestClock clock_;
    server::TokenKey key_;
    std::mutex mutex_;
    std::condition_variable wake_;
    uint64_t wakes_ = 0;
    server::Server core_;
};

/// The value of a header of an answer, or empty.
inline std::string headerOf(const server::HttpResponse& response, std::string_view name) {
    for (const auto& [key, value] : response.headers)
        if (key == name)
            return value;
    return {};
}

/// The newest mail of the data folder's outbox, whole.
inline std::string lastMail(const std::filesystem::path& dataDir) {
    std::filesystem::path newest;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir / "outbox"))
        if (entry.path().extension() == ".eml" &&
            (newest.empty() || entry.last_write_time() > std::filesystem::last_write_time(newest)))
            newest = entry.path();
    std::ifstream in(newest);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The token of the recovery link in a mail.
inline std::string recoveryTokenIn(const std::string& mail) {
    const auto at = mail.find("token=");
    if (at == std::string::npos)
        return {};
    return mail.substr(at + 6, 43);
}

} // namespace backend_test
