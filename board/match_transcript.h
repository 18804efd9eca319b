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
/// Appends a line when the current device records.
void add(const std::string& line);

} // namespace match_transcript
