#pragma once
// The analytics API between the client binding (platform/net) and marbolt-server: a device's
// events, sent in batches.
//
//   POST /analytics/WriteEvents       (Content-Type: application/json)
//   Authorization: Bearer <SessionTicket>   optional: without it the batch is the device's only
//   {"DeviceId": text, "BatchId": text, "PlayFabId": text (opt),
//    "Events": [{"Name": text, "Time": integer, "Params": {key: text|number|bool} (opt)}]}
//   -> 200 {"Stored": <events of the batch>, "Repeated": bool}
//
// DeviceId names the installation (drawn at random on the device, not a login id); BatchId is
// drawn at random for each batch and kept with it, so a resend is the same batch: the server
// keeps one copy per (DeviceId, BatchId) and answers a repeat with Repeated true, storing nothing.
// The account is the session ticket's, never the body's: PlayFabId, when given, must be the
// ticket's account (WrongSender otherwise, and without a ticket). Time is the device's clock in
// milliseconds since 1970, kept as the device said; the server stamps its own time too. The
// answer comes only once the batch is durable.
//
// A failure answers an HTTP status and {"code", "error", "errorCode", "errorMessage"}, as the
// backend does. The names and numbers below are part of the wire format: append, never renumber.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace protocol {

/// The path of the batch operation.
inline constexpr std::string_view kAnalyticsBatchPath = "/analytics/WriteEvents";

/// Sizes of a batch both ends agree on; the binding seals batches within them.
inline constexpr std::size_t kMaxEventsPerBatch = 100;
inline constexpr std::size_t kMaxEventNameBytes = 40;
inline constexpr std::size_t kMaxEventParams = 25;
inline constexpr std::size_t kMaxEventParamKeyBytes = 40;
inline constexpr std::size_t kMaxEventParamValueBytes = 100;
/// The binding seals a batch before its events' JSON passes this, well inside the server's body
/// limit (64 KiB by default).
inline constexpr std::size_t kMaxBatchEventBytes = 48 * 1024;
/// DeviceId and BatchId: this many bytes at least and at most, of letters, digits, '-' and '_'.
inline constexpr std::size_t kMinAnalyticsIdBytes = 16;
inline constexpr std::size_t kMaxAnalyticsIdBytes = 64;

/// Why the server refused a batch. Every refusal stores nothing.
enum class AnalyticsError : int {
    None = 0,
    InvalidRequest = 2000,   ///< not the shape above, or a name, key or value out of bounds
    BatchTooLarge = 2001,    ///< more events than kMaxEventsPerBatch, or a body over the limit
    TooManyRequests = 2002,  ///< the device's or the address's rate
    NotAuthenticated = 2003, ///< a ticket that is unknown, expired or revoked
    WrongSender = 2004,      ///< PlayFabId is not the ticket's account
    BatchIdReused = 2005,    ///< the device already sent other events under this BatchId
    StoreFailed = 2006,      ///< the server's store failed; nothing was changed
};

/// A code with its name and the HTTP status it is answered with.
struct AnalyticsErrorInfo {
    AnalyticsError error;
    std::string_view name;
    int status;
};

/// Every code, in the enum's order.
inline constexpr std::array<AnalyticsErrorInfo, 8> kAnalyticsErrors = {{
    {AnalyticsError::None, "None", 200},
    {AnalyticsError::InvalidRequest, "InvalidRequest", 400},
    {AnalyticsError::BatchTooLarge, "BatchTooLarge", 413},
    {AnalyticsError::TooManyRequests, "TooManyRequests", 429},
    {AnalyticsError::NotAuthenticated, "NotAuthenticated", 401},
    {AnalyticsError::WrongSender, "WrongSender", 403},
    {AnalyticsError::BatchIdReused, "BatchIdReused", 409},
    {AnalyticsError::StoreFailed, "StoreFailed", 503},
}};

/// The row of a code; the StoreFailed row for a number this build does not know.
constexpr const AnalyticsErrorInfo& analyticsErrorInfo(AnalyticsError error) {
    for (const auto& info : kAnalyticsErrors)
        if (info.error == error)
            return info;
    return kAnalyticsErrors[7];
}

/// The code of a name read from an answer; nullopt for a name this build does not know.
constexpr std::optional<AnalyticsError> analyticsErrorFromName(std::string_view name) {
    for (const auto& info : kAnalyticsErrors)
        if (info.name == name)
            return info.error;
    return std::nullopt;
}

/// True for a DeviceId or BatchId of the agreed shape.
constexpr bool isValidAnalyticsId(std::string_view id) {
    if (id.size() < kMinAnalyticsIdBytes || id.size() > kMaxAnalyticsIdBytes)
        return false;
    for (const char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

/// True for an event name: 1 to kMaxEventNameBytes printable ASCII characters ("Started 2
/// Player Match"), no leading or trailing space.
constexpr bool isValidEventName(std::string_view name) {
    if (name.empty() || name.size() > kMaxEventNameBytes || name.front() == ' ' ||
        name.back() == ' ')
        return false;
    for (const char c : name)
        if (c < ' ' || c > '~')
            return false;
    return true;
}

/// True for a parameter key: 1 to kMaxEventParamKeyBytes letters, digits and '_'.
constexpr bool isValidEventParamKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxEventParamKeyBytes)
        return false;
    for (const char c : key) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

static_assert(kAnalyticsErrors[7].error == AnalyticsError::StoreFailed);

} // namespace protocol
