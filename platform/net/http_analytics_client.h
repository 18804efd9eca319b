#pragma once
// The analytics binding: events go into the device's queue file at once and to the server's
// analytics service in batches (protocol/analytics_api.h) when it can be reached. A batch leaves
// the queue only when the server confirmed it; until then it is resent under the same id, so a
// lost answer never stores it twice. Failures back off and retry; nothing is lost while offline.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/analytics_client.h"
#include "platform/net/analytics_queue.h"
#include "platform/net/http_backend_client.h"
#include "platform/net/http_channel.h"

namespace net {

/// Who the device is signed in as, for signing batches: from the backend binding.
struct AnalyticsSession {
    std::string accountId; ///< empty before a login
    std::string ticket;
};

/// When batches go.
struct AnalyticsTiming {
    /// An open event waits this long for others to share its batch.
    std::chrono::milliseconds batchDelay{5000};
    /// After a failed send; doubled at each failure up to maxRetry.
    std::chrono::milliseconds firstRetry{2000};
    std::chrono::milliseconds maxRetry{60'000};
};

/// What the binding reads from its surroundings.
struct AnalyticsClock {
    std::function<std::chrono::nanoseconds()> now; ///< steady time, for the batch delay and retries
    std::function<int64_t()> unixMillis;           ///< the device's clock, stamped on events
};

/// AnalyticsClient over HTTP; service() once a frame sends and delivers.
class HttpAnalyticsClient final : public AnalyticsClient {
public:
    HttpAnalyticsClient(std::unique_ptr<HttpChannel> channel, AnalyticsQueue queue,
                        AnalyticsClock clock, std::function<AnalyticsSession()> session,
                        AnalyticsTiming timing = {});

    void checkAndFixDependencies(std::function<void()> done) override;
    void setCollectionEnabled(bool enabled) override;
    void logEvent(std::string_view name, const AnalyticsParams& params = {}) override;

    /// Handles answers, runs pending callbacks and sends the next batch when one is due.
    void service() override;

    const AnalyticsQueue& queue() const { return queue_; }
    /// A batch is on its way.
    bool sending() const { return inFlight_ != 0; }
    /// The last problem: a dropped event, a refused batch, a failed send; empty when none.
    const std::string& lastError() const { return lastError_; }

private:
    void sendNext();
    void finish(const HttpOutcome& outcome);
    void backOff(std::string why);

    std::unique_ptr<HttpChannel> channel_;
    AnalyticsQueue queue_;
    AnalyticsClock clock_;
    std::function<AnalyticsSession()> session_;
    AnalyticsTiming timing_;
    bool collecting_ = true;
    std::vector<std::function<void()>> callbacks_;
    uint64_t nextId_ = 1;
    uint64_t inFlight_ = 0;
    std::string inFlightBatch_;
    std::chrono::nanoseconds openSince_{0};
    std::chrono::nanoseconds retryAt_{0};
    std::chrono::milliseconds retryDelay_;
    std::string lastError_;
};

/// The session of a device's backend binding, read at each send: its account and ticket while it
/// lives, none after.
std::function<AnalyticsSession()> sessionOf(const std::shared_ptr<HttpBackendClient>& backend);

/// The binding over HTTP to the server at "http://host:port", its queue in `queueFile`, signed
/// with `session`.
std::unique_ptr<HttpAnalyticsClient>
makeHttpAnalyticsClient(const std::string& address, const std::filesystem::path& queueFile,
                        std::function<AnalyticsSession()> session);
/// The binding over the in-memory network; its clocks are the network's (unix time from
/// `unixStart`, the memory server's default).
std::unique_ptr<HttpAnalyticsClient>
makeMemoryAnalyticsClient(MemoryNetwork& network, const std::string& address, AnalyticsQueue queue,
                          std::function<AnalyticsSession()> session, LinkQuality toServer = {},
                          LinkQuality toClient = {},
                          std::chrono::milliseconds timeout = kDefaultHttpTimeout,
                          AnalyticsTiming timing = {}, int64_t unixStart = 1'800'000'000);

} // namespace net
