#pragma once
// A text log of what happens in a match (rolls, moves, captures, placements), one line each,
// kept per device while recording is on. Golden tests compare it; it also helps to see where
// two devices went apart.

#include <string>
#include <vector>

/// The match log of one device.
struct MatchTranscript {
    bool recording = false;
    std::vector<std::string> lines;
};

namespace match_transcript {

/// The current device's log.
MatchTranscript& current();
/// The current device's log when it records, else null.
MatchTranscript* recordingLog();

/// Appends the line `makeLine()` gives when the current device records; the line is only made
/// then, so a match that does not record pays nothing for it.
template <class MakeLine> void add(MakeLine&& makeLine) {
    if (MatchTranscript* log = recordingLog()) {
        log->lines.push_back(makeLine());
    }
}

} // namespace match_transcript
