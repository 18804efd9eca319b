/*
 * Adapts a UrlGetter to the engine's picture fetcher: requests pass straight through, and poll()
 * turns each HTTP outcome into an answer with a readable error.
 */
#include "platform/net/ui/picture_fetch.h"

#include <utility>

namespace net {

HttpPictureFetcher::HttpPictureFetcher(std::unique_ptr<UrlGetter> getter)
    : getter_(std::move(getter)) {}

void HttpPictureFetcher::get(std::uint64_t id, const std::string& url) {
    getter_->get(id, url);
}

void HttpPictureFetcher::poll(std::vector<Answer>& out) {
    std::vector<HttpOutcome> outcomes;
    getter_->poll(outcomes);
    for (HttpOutcome& outcome : outcomes) {
        // The second field says only that no transport failure was reported. The status is handed
        // on unjudged, so a caller has to look at both.
        Answer answer{outcome.id,
                      outcome.failure == HttpFailure::None,
                      outcome.status,
                      std::move(outcome.body),
                      {}};
        switch (outcome.failure) {
        case HttpFailure::None:
            break;
        case HttpFailure::TimedOut:
            answer.error = "timed out";
            break;
        case HttpFailure::ConnectionLost:
            answer.error = "connection lost";
            break;
        case HttpFailure::ConnectFailed:
            answer.error = "cannot connect";
            break;
        }
        out.push_back(std::move(answer));
    }
}

} // namespace net
