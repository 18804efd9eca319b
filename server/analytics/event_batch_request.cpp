/*
 * Turns an HTTP request into a BatchRequest or an AnalyticsFailure, and builds the JSON answers
 * for both results. decodeBatchRequest checks path, method and size before it parses, then reads
 * the fields through helpers that throw BadField, which it catches and returns as InvalidRequest.
 * Each event is first brought to a canonical form and the digest is taken over those forms, so
 * spacing and key order in the body do not change it. No state is kept between calls.
 */
#include "server/analytics/event_batch_request.h"

#include <sodium.h>

#include <array>
#include <cctype>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "server/backend/sodium_start.h"

namespace server::analytics {
namespace {

using nlohmann::json;
using protocol::AnalyticsError;

/// A field missing, of the wrong type or out of bounds; becomes InvalidRequest.
struct BadField : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The reference points into object, so it is good only while object lives.
const json& member(const json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end())
        throw BadField(std::string(name) + " is missing");
    return *it;
}

std::string id(const json& body, const char* name) {
    const auto& value = member(body, name);
    // The type is tested before get, because get on another type throws the JSON library's own
    // exception, which decodeBatchRequest does not catch.
    if (!value.is_string() || !protocol::isValidAnalyticsId(value.get<std::string>()))
        throw BadField(std::string(name) + " must be " +
                       std::to_string(protocol::kMinAnalyticsIdBytes) + " to " +
                       std::to_string(protocol::kMaxAnalyticsIdBytes) +
                       " letters, digits, '-' or '_'");
    return value.get<std::string>();
}

/// The parameters as canonical JSON text (keys sorted, no spaces).
std::string params(const json& event) {
    // Absent, null and empty Params all give "{}", so the three spellings have the same digest.
    const auto it = event.find("Params");
    if (it == event.end() || it->is_null())
        return "{}";
    if (!it->is_object())
        throw BadField("Params must be an object");
    if (it->size() > protocol::kMaxEventParams)
        throw BadField("an event has more than " + std::to_string(protocol::kMaxEventParams) +
                       " parameters");
    for (const auto& [key, value] : it->items()) {
        if (!protocol::isValidEventParamKey(key))
            throw BadField("a parameter key must be 1 to " +
                           std::to_string(protocol::kMaxEventParamKeyBytes) +
                           " letters, digits or '_'");
        // Only plain values pass: a nested object, a list or null is refused, which keeps the
        // parameters flat.
        const bool text = value.is_string();
        if (!text && !value.is_number() && !value.is_boolean())
            throw BadField("parameter " + key + " must be a text, a number or true or false");
        // The length is in bytes, not characters. get_ref works only on a string, so text has to
        // be tested first.
        if (text && value.get_ref<const std::string&>().size() > protocol::kMaxEventParamValueBytes)
            throw BadField("parameter " + key + " is longer than " +
                           std::to_string(protocol::kMaxEventParamValueBytes) + " bytes");
    }
    // The library keeps object keys sorted, so {"b":1, "a":2} becomes {"a":2,"b":1}. Numbers keep
    // their kind: 1 and 1.0 give different texts.
    return it->dump();
}

storage::AnalyticsEvent event(const json& entry) {
    if (!entry.is_object())
        throw BadField("each event must be an object");
    const auto& name = member(entry, "Name");
    if (!name.is_string() || !protocol::isValidEventName(name.get<std::string>()))
        throw BadField("an event's Name must be 1 to " +
                       std::to_string(protocol::kMaxEventNameBytes) +
                       " printable characters without outer spaces");
    const auto& time = member(entry, "Time");
    // 1.5 and 1e3 are floating point to the parser and are refused. An integer from 2^63 up is
    // held unsigned and turns negative in the conversion, so the second test refuses it.
    if (!time.is_number_integer() || time.get<int64_t>() < 0)
        throw BadField("an event's Time must be milliseconds since 1970");
    return {name.get<std::string>(), params(entry), time.get<int64_t>()};
}

// Hashes a list of triples such as [["jump",5,"{}"]]. The JSON quoting keeps the fields apart, so
// text cannot shift from one to the next unnoticed. Order counts: the same events in another order
// give another digest.
std::string digestOf(const std::vector<storage::AnalyticsEvent>& events) {
    backend::startSodium();
    json canonical = json::array();
    for (const auto& e : events)
        canonical.push_back({e.name, e.deviceTimeMs, e.params});
    const auto text = canonical.dump();
    std::array<unsigned char, 32> hash{};
    crypto_generichash(hash.data(), hash.size(),
                       reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr,
                       0);
    // 32 bytes make 64 hex digits, and sodium_bin2hex adds a closing zero, hence 65. Only the
    // digits are returned.
    std::array<char, 65> hex{};
    sodium_bin2hex(hex.data(), hex.size(), hash.data(), hash.size());
    return {hex.data(), 64};
}

/// The ticket of "Authorization: Bearer T"; empty when there is none.
std::string bearer(const HttpRequest& request) {
    const auto value = request.header("Authorization");
    constexpr std::string_view kScheme = "bearer ";
    // A bare scheme of 7 characters counts as no ticket, and longer values let the loop index each
    // scheme character. Another scheme also reads as no ticket.
    if (value.size() <= kScheme.size())
        return {};
    // HTTP scheme names ignore case. The cast is needed because tolower is undefined for negative
    // char values.
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(value[i])) != kScheme[i])
            return {};
    return std::string(value.substr(kScheme.size()));
}

} // namespace

std::variant<BatchRequest, AnalyticsFailure> decodeBatchRequest(const HttpRequest& request,
                                                                std::size_t maxBodyBytes) {
    if (request.path() != protocol::kAnalyticsBatchPath)
        return AnalyticsFailure{AnalyticsError::InvalidRequest, "no such analytics operation"};
    if (request.method != "POST")
        return AnalyticsFailure{AnalyticsError::InvalidRequest, "batches are sent with POST"};
    // Tested before parsing, so an oversized body costs no parse.
    if (request.body.size() > maxBodyBytes)
        return AnalyticsFailure{AnalyticsError::BatchTooLarge,
                                "the body is over " + std::to_string(maxBodyBytes) + " bytes"};
    // With exceptions turned off, broken JSON yields a discarded value, which is no object either,
    // so both cases share the answer below.
    const json body = json::parse(request.body, nullptr, false);
    if (!body.is_object())
        return AnalyticsFailure{AnalyticsError::InvalidRequest, "the body is not a JSON object"};
    try {
        BatchRequest batch;
        batch.deviceId = id(body, "DeviceId");
        batch.batchId = id(body, "BatchId");
        if (const auto it = body.find("PlayFabId"); it != body.end() && !it->is_null()) {
            if (!it->is_string())
                throw BadField("PlayFabId must be a text");
            batch.claimedAccount = it->get<std::string>();
        }
        const auto& events = member(body, "Events");
        if (!events.is_array() || events.empty())
            throw BadField("Events must be a list of at least one event");
        // Returned, not thrown, because a BadField would come out as InvalidRequest. It also stops
        // a long list before any event is decoded.
        if (events.size() > protocol::kMaxEventsPerBatch)
            return AnalyticsFailure{AnalyticsError::BatchTooLarge,
                                    "a batch holds at most " +
                                        std::to_string(protocol::kMaxEventsPerBatch) + " events"};
        for (const auto& entry : events)
            batch.events.push_back(event(entry));
        // Covers the events alone; the device and batch ids are not part of it.
        batch.digest = digestOf(batch.events);
        batch.ticket = bearer(request);
        return batch;
    } catch (const BadField& e) {
        return AnalyticsFailure{AnalyticsError::InvalidRequest, e.what()};
    }
}

HttpResponse batchResult(std::size_t events, bool repeated) {
    const json body = {{"Stored", events}, {"Repeated", repeated}};
    return {200, "application/json", body.dump(), {{"Cache-Control", "no-store"}}};
}

HttpResponse batchError(const AnalyticsFailure& failure) {
    const auto& info = protocol::analyticsErrorInfo(failure.error);
    const json body = {{"code", info.status},
                       {"error", info.name},
                       {"errorCode", static_cast<int>(failure.error)},
                       {"errorMessage", failure.message}};
    // The replace handler swaps invalid UTF-8 in the message for a substitute character, where the
    // default would throw while an error is being answered.
    HttpResponse response{info.status,
                          "application/json",
                          body.dump(-1, ' ', false, json::error_handler_t::replace),
                          {{"Cache-Control", "no-store"}}};
    if (failure.error == AnalyticsError::NotAuthenticated)
        response.headers.emplace_back("WWW-Authenticate", "Bearer");
    // A fixed wait in seconds, not worked out from the budget that ran out.
    if (failure.error == AnalyticsError::TooManyRequests)
        response.headers.emplace_back("Retry-After", "5");
    return response;
}

} // namespace server::analytics
