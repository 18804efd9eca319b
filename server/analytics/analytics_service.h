#pragma once
// Analytics as a service of the server: devices send their events in batches
// (protocol/analytics_api.h), kept in the backend's store so they share its one durable writer.
// A batch is answered only once it is durable, and kept once per (device, batch id), so a
// resend after a lost answer stores nothing. The sender's account comes from its session
// ticket; a batch without one belongs to the device alone.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/analytics_api.h"
#include "server/analytics/event_batch_request.h"
#include "server/backend/keyed_rate_limiter.h"
#include "server/core/service.h"

namespace server::backend {
class BackendService;
}

namespace server::analytics {

/// How the analytics service limits its senders.
struct AnalyticsOptions {
    /// A device sends a batch when it has events and again only after an answer, so a few a
    /// minute is plenty; the burst lets a device back from a long time offline catch up.
    backend::KeyedRateSettings perDevice{.rate = 1, .burst = 30};
    /// Many devices may share an address (a mobile carrier's gateway).
    backend::KeyedRateSettings perAddress{.rate = 50, .burst = 500};
    /// Batches older than this many days are deleted with their events; 0 keeps them forever.
    int retentionDays = 90;
    /// Batches one sweep deletes at most: a short write, so players' writes never wait long.
    std::size_t sweepBatches = 500;
    /// How often old rows are looked for; a sweep that found a full load goes on at the next tick.
    std::chrono::seconds sweepEvery{std::chrono::minutes(10)};
};

/// Counters of the service, rendered under /metrics.
struct AnalyticsMetrics {
    std::atomic<uint64_t> batchesStored{0};
    std::atomic<uint64_t> batchesRepeated{0}; ///< resends answered without storing
    std::atomic<uint64_t> eventsStored{0};
    std::array<std::atomic<uint64_t>, protocol::kAnalyticsErrors.size()> refusals{};
    std::atomic<uint64_t> batchesExpired{0}; ///< deleted for their age
};

/// The analytics service (HTTP only). Needs the "backend" service of the same server.
class AnalyticsService final : public Service {
public:
    AnalyticsService(AnalyticsOptions options, const ServiceContext& context);

    void addRoutes(HttpRoutes& routes) override;
    /// Deletes rows past their retention, a batch at a time.
    void tick(Time now) override;

    const AnalyticsMetrics& metrics() const { return metrics_; }
    /// Prometheus lines of the service.
    std::string renderMetrics() const;

private:
    void serve(const HttpRequest& request, const HttpResponder& respond);
    void store(BatchRequest batch, const HttpResponder& respond);
    void refuse(const AnalyticsFailure& failure, const HttpResponder& respond);
    backend::BackendService* backendService() const;

    AnalyticsOptions options_;
    ServiceContext context_;
    backend::KeyedRateLimiter deviceBudget_;
    backend::KeyedRateLimiter addressBudget_;
    AnalyticsMetrics metrics_;
    std::optional<Time> lastSweep_;
    bool sweeping_ = false;    ///< one sweep at a time
    bool moreToSweep_ = false; ///< the last sweep deleted a full load
};

} // namespace server::analytics
