// Fuzz target of the backend's request decoding: the first line is the request target, the
// second the Authorization header, the rest the body. Whatever decodes names the operation of
// its path; every answer encodes to JSON that parses again; the text checks never read past
// their input. Nothing throws or crashes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/backend/backend_request.h"
#include "server/backend/backend_rules.h"

namespace {

std::string_view takeLine(std::string_view& rest) {
    const auto end = rest.find('\n');
    const auto line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace server::backend;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    server::HttpRequest request{"POST", std::string(takeLine(rest)), ""};
    request.headers.emplace_back("Authorization", std::string(takeLine(rest)));
    request.body = std::string(rest);
    const auto decoded = decodeBackendRequest(request, 64 * 1024);
    if (const auto* call = std::get_if<BackendRequest>(&decoded)) {
        if (request.path().substr(protocol::kBackendPathPrefix.size()) != operationName(call->call))
            std::abort();
    } else {
        const auto& failure = std::get<BackendFailure>(decoded);
        const auto answer = backendError(failure);
        const auto parsed = nlohmann::json::parse(answer.body, nullptr, false);
        if (parsed.is_discarded() || parsed["code"] != answer.status)
            std::abort();
    }
    // The result encoder replaces bad UTF-8 instead of throwing.
    const auto echoed = backendResult(nlohmann::json{{"Value", request.body}});
    if (nlohmann::json::parse(echoed.body, nullptr, false).is_discarded())
        std::abort();
    (void)isValidEmail(request.body);
    (void)isPrintableText(request.body);
    if (characterCount(request.body) > request.body.size())
        std::abort();
    return 0;
}
