/*
 * Fetches a social name and picture address with two parallel reads and reports both in one
 * callback. start() puts a shared Pending record behind the reads; each answer sets its flag
 * there, and the later one calls done. cancel(), also run by the destructor and by start(), clears
 * the callback and drops the record.
 */
#include "online/social_profile_request.h"

#include "platform/engine/log.h"
#include "platform/net/social_client.h"

#include <nlohmann/json.hpp>

namespace {

/// "picture" -> "data" -> "url" as text; empty when any step is missing or of another kind.
std::string pictureUrlOf(const nlohmann::json& answer) {
    const nlohmann::json* at = &answer;
    for (const char* step : {"picture", "data", "url"}) {
        if (!at->is_object() || !at->contains(step)) {
            return {};
        }
        at = &(*at)[step];
    }
    return at->is_string() ? at->get<std::string>() : std::string();
}

} // namespace

struct SocialProfileRequest::Pending {
    Done done;
    bool nameAnswered = false;
    bool pictureAnswered = false;
    Outcome outcome;

    void finishIfComplete() {
        if (nameAnswered && pictureAnswered && done) {
            // Moved out and cleared first, so done runs at most once and may restart or cancel
            // this request from inside. The answering read's lock keeps the record, and with it
            // outcome, alive meanwhile.
            Done call = std::move(done);
            done = nullptr;
            call(outcome);
        }
    }
};

SocialProfileRequest::~SocialProfileRequest() {
    cancel();
}

void SocialProfileRequest::cancel() {
    if (pending_) {
        // An answer being handled right now still holds the record through its lock; with no
        // callback left it ends without a report.
        pending_->done = nullptr;
    }
    pending_.reset();
}

void SocialProfileRequest::start(net::SocialClient& social, Done done) {
    cancel();
    pending_ = std::make_shared<Pending>();
    pending_->done = std::move(done);
    // The reads hold the record weakly: once it is gone their answers change nothing.
    std::weak_ptr<Pending> weak = pending_;
    social.graphGet(kNameQuery, [weak](const net::SocialGraphResult& answer) {
        auto pending = weak.lock();
        if (!pending) {
            return;
        }
        pending->nameAnswered = true;
        if (answer.error.empty()) {
            // Parsed without exceptions: malformed text gives a value that is no object, so the
            // name stays unset and the request still completes.
            const auto json = nlohmann::json::parse(answer.rawResult, nullptr, false);
            if (json.is_object() && json.contains("name") && json["name"].is_string()) {
                pending->outcome.name = json["name"].get<std::string>();
            }
        }
        pending->finishIfComplete();
    });
    social.graphGet(kPictureQuery, [weak](const net::SocialGraphResult& answer) {
        auto pending = weak.lock();
        if (!pending) {
            return;
        }
        pending->pictureAnswered = true;
        if (!answer.error.empty()) {
            pending->outcome.problem = answer.error;
        } else {
            const auto json = nlohmann::json::parse(answer.rawResult, nullptr, false);
            if (json.is_object()) {
                engine::logInfo("nie null");
                pending->outcome.pictureUrl = pictureUrlOf(json);
            } else {
                engine::logInfo("JEST NULL");
                pending->outcome.problem = "the picture answer is not an object";
            }
        }
        pending->finishIfComplete();
    });
}
