#pragma once
// Decoding of an analytics batch (POST /analytics/WriteEvents, JSON body, optional bearer
// ticket) and its answers. Pure functions of their input: tests feed them tables of bodies.

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "protocol/analytics_api.h"
#include "server/core/http.h"
#include "server/storage/store.h"

namespace server::analytics {

/// A refusal: the code and a readable message for the device's log.
struct AnalyticsFailure {
    protocol::AnalyticsError error = protocol::AnalyticsError::InvalidRequest;
    std::string message;
};

/// A batch as decoded; who sent it is decided by the service from the ticket.
struct BatchRequest {
    std::string deviceId;
    std::string batchId;
    std::optional<std::string> claimedAccount; ///< the body's PlayFabId, a claim to check
    std::vector<storage::AnalyticsEvent> events;
    std::string digest; ///< of the events, the same for the same events however encoded
    std::string ticket; ///< empty when no Authorization came
};

/// Decodes a request: method, path, body size and the JSON shape with every bound of
/// protocol/analytics_api.h.
std::variant<BatchRequest, AnalyticsFailure> decodeBatchRequest(const HttpRequest& request,
                                                                std::size_t maxBodyBytes);

/// The 200 answer: the batch's events are kept (now, or already before when repeated).
HttpResponse batchResult(std::size_t events, bool repeated);
/// The error answer: HTTP status of the code, {"code","error","errorCode","errorMessage"}.
HttpResponse batchError(const AnalyticsFailure& failure);

} // namespace server::analytics
