// Fuzz target of the analytics batch decoding: the first line is the request target, the second
// the Authorization header, the rest the body. Whatever decodes keeps every bound of the wire
// format and gets the same digest when decoded again; every refusal encodes to JSON that parses
// again with its status. Nothing throws or crashes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/analytics/event_batch_request.h"

namespace {

std::string_view takeLine(std::string_view& rest) {
    const auto end = rest.find('\n');
    const auto line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace server::analytics;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    server::HttpRequest request{"POST", std::string(takeLine(rest)), ""};
    request.headers.emplace_back("Authorization", std::string(takeLine(rest)));
    request.body = std::string(rest);
    const auto decoded = decodeBatchRequest(request, 64 * 1024);
    if (const auto* batch = std::get_if<BatchRequest>(&decoded)) {
        if (!protocol::isValidAnalyticsId(batch->deviceId) ||
            !protocol::isValidAnalyticsId(batch->batchId) || batch->events.empty() ||
            batch->events.size() > protocol::kMaxEventsPerBatch || batch->digest.size() != 64)
            std::abort();
        for (const auto& event : batch->events)
            if (!protocol::isValidEventName(event.name) || event.deviceTimeMs < 0 ||
                !nlohmann::json::parse(event.params, nullptr, false).is_object())
                std::abort();
        const auto again = decodeBatchRequest(request, 64 * 1024);
        if (std::get<BatchRequest>(again).digest != batch->digest)
            std::abort();
        const auto answer = batchResult(batch->events.size(), false);
        if (nlohmann::json::parse(answer.body, nullptr, false).is_discarded())
            std::abort();
    } else {
        const auto answer = batchError(std::get<AnalyticsFailure>(decoded));
        const auto parsed = nlohmann::json::parse(answer.body, nullptr, false);
        if (parsed.is_discarded() || parsed["code"] != answer.status)
            std::abort();
    }
    return 0;
}
