/*
 * Takes batches of analytics events over HTTP, holds them to two rate budgets and the sender's
 * ticket, and keeps them in the backend's store. A request passes from serve to store and ends in
 * one answer: batchResult, or batchError by way of refuse. Beside that path, tick deletes old
 * batches through the same backend. The backend is looked up at each use; without it batches are
 * refused and sweeps are skipped. Both paths raise the atomic counters in metrics_, which
 * renderMetrics reads.
 */
#include "server/analytics/analytics_service.h"

#include <sstream>
#include <variant>

#include "server/backend/backend_service.h"
#include "server/core/log.h"

namespace server::analytics {

using protocol::AnalyticsError;

namespace {

/// What the store did with a batch, or why it was refused.
using Outcome = std::variant<storage::BatchPut, AnalyticsFailure>;

} // namespace

AnalyticsService::AnalyticsService(AnalyticsOptions options, const ServiceContext& context)
    : options_(options), context_(context), deviceBudget_(options_.perDevice),
      addressBudget_(options_.perAddress) {
    // The registered callback holds a bare this, so it may run only while the service is alive.
    context_.metrics.addSection([this] { return renderMetrics(); });
}

void AnalyticsService::addRoutes(HttpRoutes& routes) {
    routes.add(std::string(protocol::kAnalyticsBatchPath),
               [this](const HttpRequest& request, const HttpResponder& respond) {
                   serve(request, respond);
               });
}

// A missing lookup, a missing service and a service of another type all end as nullptr, so callers
// test the result before use.
backend::BackendService* AnalyticsService::backendService() const {
    return dynamic_cast<backend::BackendService*>(context_.service ? context_.service("backend")
                                                                   : nullptr);
}

void AnalyticsService::tick(Time now) {
    // sweeping_ stays set until the last sweep's callback has run, so a slow store does not gather
    // a queue of sweeps. Zero or negative retention turns sweeping off.
    if (options_.retentionDays <= 0 || sweeping_)
        return;
    // A full load skips the wait. With 1200 old batches and a limit of 500, three sweeps delete
    // 500, 500 and 200; the third clears moreToSweep_, and the next one waits for sweepEvery.
    if (!moreToSweep_ && lastSweep_ && now - *lastSweep_ < options_.sweepEvery)
        return;
    auto* backend = backendService();
    if (!backend)
        return;
    // Set only once the backend is found, so a tick without one does not use up the interval.
    lastSweep_ = now;
    sweeping_ = true;
    // The cutoff is in unix seconds, like receivedAt in store, while now serves only to space the
    // sweeps. Starting the product from int64_t matters: in a 32-bit int it would overflow above
    // 24855 days.
    const int64_t cutoff =
        context_.clock.unixSeconds() - int64_t{options_.retentionDays} * 24 * 3600;
    const std::size_t limit = options_.sweepBatches;
    backend->asCaller<std::size_t>(
        "",
        [cutoff, limit](storage::BatchStore& store, const std::optional<std::string>&) {
            return store.deleteEventBatchesBefore(cutoff, limit);
        },
        [this, limit](std::optional<std::size_t> deleted) {
            // Cleared before the result is looked at, because a flag left set after a failure
            // would end all later sweeps.
            sweeping_ = false;
            if (!deleted) {
                // lastSweep_ was set when the sweep began, so after a failure the next try waits
                // for sweepEvery.
                moreToSweep_ = false;
                log::warn("analytics_sweep_failed", {});
                return;
            }
            metrics_.batchesExpired.fetch_add(*deleted, std::memory_order_relaxed);
            // Exactly the limit means more may remain. If nothing does, the next sweep deletes 0
            // and clears the flag.
            moreToSweep_ = *deleted == limit;
        });
}

void AnalyticsService::serve(const HttpRequest& request, const HttpResponder& respond) {
    const auto now = context_.clock.now();
    // The address pays before decoding, so a flood of garbage is slowed as much as batches are.
    if (!addressBudget_.take(request.peerAddress, now))
        return refuse({AnalyticsError::TooManyRequests, "too many batches from this address"},
                      respond);
    auto decoded = decodeBatchRequest(request, context_.config.limits.maxHttpBodyBytes);
    if (auto* failure = std::get_if<AnalyticsFailure>(&decoded))
        return refuse(*failure, respond);
    auto& batch = std::get<BatchRequest>(decoded);
    // The device id is known only after decoding, so this budget comes second. A batch refused
    // here has already been charged to its address.
    if (!deviceBudget_.take(batch.deviceId, now))
        return refuse({AnalyticsError::TooManyRequests, "too many batches from this device"},
                      respond);
    if (batch.claimedAccount && batch.ticket.empty())
        return refuse({AnalyticsError::WrongSender, "a batch that names an account needs its "
                                                    "session ticket"},
                      respond);
    store(std::move(batch), respond);
}

void AnalyticsService::store(BatchRequest batch, const HttpResponder& respond) {
    auto* backend = backendService();
    if (!backend)
        return refuse({AnalyticsError::StoreFailed, "this server keeps no analytics"}, respond);
    // Read before batch moves into the work, since the answer callback still needs the count.
    const auto events = batch.events.size();
    const bool withTicket = !batch.ticket.empty();
    const auto ticket = std::move(batch.ticket);
    backend->asCaller<Outcome>(
        ticket,
        [batch = std::move(batch), withTicket, receivedAt = context_.clock.unixSeconds()](
            storage::BatchStore& store, const std::optional<std::string>& account) -> Outcome {
            if (withTicket && !account)
                return AnalyticsFailure{AnalyticsError::NotAuthenticated,
                                        "the session ticket is unknown, expired or revoked"};
            // Both sides are optionals, so a claim also fails against an empty account. Without a
            // claim the check is skipped and the ticket's account is used.
            if (batch.claimedAccount && batch.claimedAccount != account)
                return AnalyticsFailure{AnalyticsError::WrongSender,
                                        "PlayFabId is not the session's account"};
            storage::EventBatch kept{batch.deviceId, batch.batchId, account,
                                     batch.digest,   receivedAt,    batch.events};
            return store.putEventBatch(kept);
        },
        [this, respond, events](std::optional<Outcome> outcome) {
            // An empty outcome is a failure of the store itself; refusals by the work above arrive
            // as AnalyticsFailure.
            if (!outcome)
                return refuse({AnalyticsError::StoreFailed, "the store failed; nothing was kept"},
                              respond);
            if (const auto* failure = std::get_if<AnalyticsFailure>(&*outcome))
                return refuse(*failure, respond);
            switch (std::get<storage::BatchPut>(*outcome)) {
            case storage::BatchPut::Stored:
                metrics_.batchesStored.fetch_add(1, std::memory_order_relaxed);
                metrics_.eventsStored.fetch_add(events, std::memory_order_relaxed);
                return respond(batchResult(events, false));
            // A resend gets the same success with its event count, but eventsStored stays as it
            // was, so events are counted once.
            case storage::BatchPut::Repeated:
                metrics_.batchesRepeated.fetch_add(1, std::memory_order_relaxed);
                return respond(batchResult(events, true));
            case storage::BatchPut::Conflict:
                break;
            }
            refuse({AnalyticsError::BatchIdReused,
                    "this device already sent other events under this BatchId"},
                   respond);
        });
}

void AnalyticsService::refuse(const AnalyticsFailure& failure, const HttpResponder& respond) {
    // info must refer to an element of kAnalyticsErrors: its distance from the table's start is
    // the index of the counter, so the third entry raises refusals[2].
    const auto& info = protocol::analyticsErrorInfo(failure.error);
    metrics_.refusals.at(static_cast<std::size_t>(&info - protocol::kAnalyticsErrors.data()))
        .fetch_add(1, std::memory_order_relaxed);
    context_.metrics.errors.fetch_add(1, std::memory_order_relaxed);
    if (failure.error == AnalyticsError::StoreFailed)
        log::warn("analytics_store_failed", {{"message", failure.message}});
    respond(batchError(failure));
}

std::string AnalyticsService::renderMetrics() const {
    std::ostringstream out;
    out << "# HELP marbolt_analytics_batches_total batches answered as kept, by whether they "
           "were new or a resend\n"
           "# TYPE marbolt_analytics_batches_total counter\n"
        << "marbolt_analytics_batches_total{result=\"stored\"} " << metrics_.batchesStored.load()
        << '\n'
        << "marbolt_analytics_batches_total{result=\"repeated\"} "
        << metrics_.batchesRepeated.load() << '\n'
        << "# HELP marbolt_analytics_events_total events kept\n"
           "# TYPE marbolt_analytics_events_total counter\n"
        << "marbolt_analytics_events_total " << metrics_.eventsStored.load() << '\n'
        << "# HELP marbolt_analytics_batches_expired_total batches deleted for their age\n"
           "# TYPE marbolt_analytics_batches_expired_total counter\n"
        << "marbolt_analytics_batches_expired_total " << metrics_.batchesExpired.load() << '\n'
        << "# HELP marbolt_analytics_refusals_total batches refused, by error name\n"
           "# TYPE marbolt_analytics_refusals_total counter\n";
    // Starts at 1, so the table's first entry gets no line. The index pairs each name with the
    // counter that refuse raises.
    for (std::size_t i = 1; i < protocol::kAnalyticsErrors.size(); ++i)
        out << "marbolt_analytics_refusals_total{error=\"" << protocol::kAnalyticsErrors.at(i).name
            << "\"} " << metrics_.refusals.at(i).load() << '\n';
    return out.str();
}

} // namespace server::analytics
