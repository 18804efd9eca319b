/*
 * Checks and queues analytics events, then sends them in batches, with at most one batch in
 * flight. logEvent() only adds to the queue; service() takes the answer, runs callbacks and, when
 * no wait is pending, lets sendNext() pick or seal a batch. finish() decides from the answer
 * whether the batch is confirmed, changed, dropped or tried later. The account is stamped when an
 * event is logged, while the session that signs a batch is read when it is sent, so the two can
 * differ.
 */
#include "platform/net/http_analytics_client.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "protocol/analytics_api.h"

namespace net {
namespace {

using nlohmann::json;

/// The parameters as a JSON object, or an empty text naming why they break the bounds.
std::pair<json, std::string> encodeParams(const AnalyticsParams& params) {
    // The second value is the verdict: empty means the JSON is good, otherwise it says what is
    // wrong. One bad parameter rejects the whole event.
    if (params.size() > protocol::kMaxEventParams)
        return {nullptr, "more than " + std::to_string(protocol::kMaxEventParams) + " parameters"};
    json out = json::object();
    for (const auto& [key, value] : params) {
        if (!protocol::isValidEventParamKey(key))
            return {nullptr, "the parameter key \"" + key + "\" is not letters, digits and '_'"};
        if (const auto* text = std::get_if<std::string>(&value)) {
            // The limit counts bytes, not characters: "é" in UTF-8 uses two.
            if (text->size() > protocol::kMaxEventParamValueBytes)
                return {nullptr, "the parameter " + key + " is too long"};
            // Invalid UTF-8 would make the whole batch unreadable to the server.
            try {
                (void)json(*text).dump();
            } catch (const json::exception&) {
                return {nullptr, "the parameter " + key + " is not UTF-8 text"};
            }
        }
        // The init capture gives the key a name of its own, since a C++17 lambda cannot capture a
        // structured binding.
        std::visit([&out, name = key](const auto& v) { out[name] = v; }, value);
    }
    return {out, {}};
}

} // namespace

// With a batch delay of 10 s and a clock at 100 s, openSince_ becomes 90 s, so leftover events are
// due at once. It is set in the body because it needs the finished clock_.
HttpAnalyticsClient::HttpAnalyticsClient(std::unique_ptr<HttpChannel> channel, AnalyticsQueue queue,
                                         AnalyticsClock clock,
                                         std::function<AnalyticsSession()> session,
                                         AnalyticsTiming timing)
    : channel_(std::move(channel)), queue_(std::move(queue)), clock_(std::move(clock)),
      session_(std::move(session)), timing_(timing), retryDelay_(timing.firstRetry) {
    // Events left by the last run have waited long enough.
    openSince_ = clock_.now() - timing_.batchDelay;
}

void HttpAnalyticsClient::checkAndFixDependencies(std::function<void()> done) {
    // Nothing to fix: the queue file and the server are all it needs, and either may come later.
    if (done)
        callbacks_.push_back(std::move(done));
}

void HttpAnalyticsClient::setCollectionEnabled(bool enabled) {
    // Gates logEvent() only; events already queued are still sent.
    collecting_ = enabled;
}

void HttpAnalyticsClient::logEvent(std::string_view name, const AnalyticsParams& params) {
    if (!collecting_)
        return;
    if (!protocol::isValidEventName(name)) {
        lastError_ = "analytics event dropped: the name \"" + std::string(name) +
                     "\" is empty, too long or not printable";
        return;
    }
    auto [encoded, problem] = encodeParams(params);
    if (!problem.empty()) {
        lastError_ = "analytics event " + std::string(name) + " dropped: " + problem;
        return;
    }
    // The delay runs from the first event of an empty queue; later events do not push it back.
    if (queue_.openEvents() == 0)
        openSince_ = clock_.now();
    // Without a session the account is empty, and the batch later goes out unsigned, under the
    // device id alone.
    queue_.add({session_ ? session_().accountId : std::string(), std::string(name), encoded.dump(),
                clock_.unixMillis()});
}

void HttpAnalyticsClient::service() {
    // Answers are handled first, which clears inFlight_, so the next batch can leave in the same
    // call. An inFlight_ of 0 means that nothing is under way.
    std::vector<HttpOutcome> outcomes;
    channel_->poll(outcomes);
    for (const auto& outcome : outcomes)
        if (outcome.id == inFlight_)
            finish(outcome);
    auto callbacks = std::move(callbacks_);
    callbacks_.clear();
    for (auto& callback : callbacks)
        callback();
    if (!inFlight_ && clock_.now() >= retryAt_)
        sendNext();
}

void HttpAnalyticsClient::sendNext() {
    // A batch sealed earlier goes before anything new, so a retry repeats it and newer events wait
    // behind it.
    const QueuedBatch* batch = queue_.sealed();
    if (!batch) {
        const bool full = queue_.openEvents() >= protocol::kMaxEventsPerBatch;
        // A full batch leaves at once; a smaller one waits out the delay.
        if (queue_.openEvents() == 0 || (!full && clock_.now() - openSince_ < timing_.batchDelay))
            return;
        batch = queue_.seal(protocol::kMaxEventsPerBatch, protocol::kMaxBatchEventBytes);
        // Events that did not fit stay open and start a new delay, unless they fill a batch
        // themselves.
        openSince_ = clock_.now();
    }
    const AnalyticsSession session = session_ ? session_() : AnalyticsSession{};
    bool signedBySession = false;
    // An account's batch has three outcomes: nobody logged in, it waits; the same account with a
    // ticket, it is signed; another account or no ticket, it goes out unsigned and without naming
    // the account.
    if (!batch->deviceOnly && !batch->account.empty()) {
        if (session.accountId.empty())
            return; // logged as an account: wait for its login rather than lose who it was
        signedBySession = session.accountId == batch->account && !session.ticket.empty();
    }

    json events = json::array();
    // Parameters are queued as text and parsed again here, so they nest as an object rather than
    // arrive as a quoted string.
    for (const auto& e : batch->events)
        events.push_back({{"Name", e.name},
                          {"Time", e.timeMs},
                          {"Params", json::parse(e.params, nullptr, false)}});
    json body = {
        {"DeviceId", queue_.deviceId()}, {"BatchId", batch->id}, {"Events", std::move(events)}};
    HttpCall call;
    call.target = std::string(protocol::kAnalyticsBatchPath);
    if (signedBySession) {
        body["PlayFabId"] = batch->account;
        call.bearer = session.ticket;
    }
    call.body = body.dump();
    inFlight_ = nextId_++;
    inFlightBatch_ = batch->id;
    channel_->send(inFlight_, std::move(call));
}

void HttpAnalyticsClient::finish(const HttpOutcome& outcome) {
    // The in-flight state is cleared before any branch, so each way out leaves service() free to
    // send again.
    const std::string batch = std::move(inFlightBatch_);
    inFlight_ = 0;
    if (outcome.failure != HttpFailure::None)
        return backOff("the analytics server could not be reached");
    const json answer = json::parse(outcome.body, nullptr, false);
    if (outcome.status == 200) {
        // Only the service's own answer confirms: a portal or proxy answering 200 has kept
        // nothing.
        if (!answer.is_object() || !answer.contains("Stored"))
            return backOff("the analytics answer is not the service's");
        queue_.confirm(batch);
        // Only a confirmed batch brings the delay back to its first step.
        retryDelay_ = timing_.firstRetry;
        return;
    }
    const auto name = answer.is_object() ? answer.value("error", std::string()) : std::string();
    const auto error = protocol::analyticsErrorFromName(name);
    const auto reason = "analytics batch refused: " +
                        (name.empty() ? "HTTP " + std::to_string(outcome.status) : name);
    using protocol::AnalyticsError;
    // No wait is set, so the same service() can send the batch again. Being device-only, it skips
    // the account check in sendNext() and goes unsigned.
    if (error == AnalyticsError::NotAuthenticated || error == AnalyticsError::WrongSender) {
        // The session ended or changed: the events still belong to this device.
        lastError_ = reason;
        return queue_.sendAsDeviceOnly(batch);
    }
    // The batch is kept and renewed in the queue, again without a wait.
    if (error == AnalyticsError::BatchIdReused) {
        lastError_ = reason;
        return queue_.renew(batch);
    }
    if (error == AnalyticsError::InvalidRequest || error == AnalyticsError::BatchTooLarge) {
        // Sending it again would be refused again, and block every batch behind it.
        lastError_ = reason + "; dropped";
        return queue_.drop(batch);
    }
    backOff(reason); // rate limited, or the server is not well: later
}

// The wait holds up all sending, not just this batch. With a first retry of 2 s and a maximum of
// 60 s, successive failures wait 2, 4, 8, 16, 32, 60 and then 60 s.
void HttpAnalyticsClient::backOff(std::string why) {
    lastError_ = std::move(why);
    retryAt_ = clock_.now() + retryDelay_;
    retryDelay_ = std::min(retryDelay_ * 2, timing_.maxRetry);
}

// The weak pointer keeps analytics from prolonging the backend client's life. Once that is gone
// the session is empty: new events carry no account, and batches of an account wait.
std::function<AnalyticsSession()> sessionOf(const std::shared_ptr<HttpBackendClient>& backend) {
    return [weak = std::weak_ptr<HttpBackendClient>(backend)] {
        const auto client = weak.lock();
        if (!client)
            return AnalyticsSession{};
        auto [account, ticket] = client->session();
        return AnalyticsSession{std::move(account), std::move(ticket)};
    };
}

std::unique_ptr<HttpAnalyticsClient>
makeHttpAnalyticsClient(const std::string& address, const std::filesystem::path& queueFile,
                        std::function<AnalyticsSession()> session) {
    // Delays use the steady clock, which a change of system time cannot move; event times need the
    // system clock's date.
    AnalyticsClock clock{[] { return std::chrono::steady_clock::now().time_since_epoch(); },
                         [] {
                             return static_cast<int64_t>(
                                 std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
                         }};
    return std::make_unique<HttpAnalyticsClient>(
        makeSocketHttpChannel(address, kDefaultHttpTimeout), AnalyticsQueue(queueFile),
        std::move(clock), std::move(session));
}

std::unique_ptr<HttpAnalyticsClient>
makeMemoryAnalyticsClient(MemoryNetwork& network, const std::string& address, AnalyticsQueue queue,
                          std::function<AnalyticsSession()> session, LinkQuality toServer,
                          LinkQuality toClient, std::chrono::milliseconds timeout,
                          AnalyticsTiming timing, int64_t unixStart) {
    // Both closures refer to the network, so it has to outlive the client.
    AnalyticsClock clock{
        [&network] { return network.now(); },
        [&network, unixStart] {
            // unixStart is in seconds: 1,800,000,000 with the network at 2.5 s gives
            // 1,800,000,002,500 ms.
            return unixStart * 1000 +
                   std::chrono::duration_cast<std::chrono::milliseconds>(network.now()).count();
        }};
    return std::make_unique<HttpAnalyticsClient>(
        makeMemoryHttpChannel(network, address, toServer, toClient, timeout), std::move(queue),
        std::move(clock), std::move(session), timing);
}

} // namespace net
