#include "board/match_transcript.h"

#include "platform/engine/app.h"

namespace match_transcript {

MatchTranscript& current() { return engine::App::current().singleton<MatchTranscript>(); }

void add(const std::string& line) {
    engine::App* app = engine::App::currentOrNull();
    if (app == nullptr) {
        return;
    }
    MatchTranscript& log = app->singleton<MatchTranscript>();
    if (log.recording) {
        log.lines.push_back(line);
    }
}

} // namespace match_transcript
