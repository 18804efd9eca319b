/*
 * Gives access to the app's single match log; recordingLog returns null when no app exists or
 * recording is off.
 */
#include "board/match_transcript.h"

#include "platform/engine/app.h"

namespace match_transcript {

MatchTranscript& current() {
    return engine::App::current().singleton<MatchTranscript>();
}

MatchTranscript* recordingLog() {
    engine::App* app = engine::App::currentOrNull();
    if (app == nullptr) {
        return nullptr;
    }
    MatchTranscript& log = app->singleton<MatchTranscript>();
    return log.recording ? &log : nullptr;
}

} // namespace match_transcript
