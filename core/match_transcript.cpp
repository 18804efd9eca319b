/*
 * Finds the current device's match log and adds timed lines to it. Recording is checked in
 * recordingLog, not in append.
 */
#include "core/match_transcript.h"

#include "platform/engine/app.h"

namespace match_transcript {

MatchTranscript& current() {
    return engine::App::current().singleton<MatchTranscript>();
}

// Works without a current app, so code that logs can also run outside a device.
MatchTranscript* recordingLog() {
    engine::App* app = engine::App::currentOrNull();
    if (app == nullptr) {
        return nullptr;
    }
    MatchTranscript& log = app->singleton<MatchTranscript>();
    return log.recording ? &log : nullptr;
}

void append(MatchTranscript& log, std::string line) {
    engine::App* app = engine::App::currentOrNull();
    // Both lists grow together to keep their indices matched; without an app the time is 0.
    log.times.push_back(app != nullptr ? app->preciseTime() : 0.0);
    log.lines.push_back(std::move(line));
}

} // namespace match_transcript
