#pragma once
// A text log of what happens in a match (rolls, moves, captures, placements, stake, prizes and
// profile writes), one line each with the device's clock time, kept per device while recording
// is on. Golden tests compare the texts; the simulator prints them with their times; it also
// helps to see where two devices went apart.

#include <string>
#include <vector>

/// The match log of one device.
struct MatchTranscript {
    bool recording = false;
    /// The lines in the order they were added.
    std::vector<std::string> lines;
    /// The device's clock time (seconds) when the line of the same index was added.
    std::vector<double> times;

    void clear() {
        lines.clear();
        times.clear();
    }
};

namespace match_transcript {

/// The current device's log.
MatchTranscript& current();
/// The current device's log when it records, else null.
MatchTranscript* recordingLog();
/// Appends `line` at the current device's clock time.
void append(MatchTranscript& log, std::string line);

/// Appends the line `makeLine()` gives when the current device records; the line is only made
/// then, so a match that does not record pays nothing for it.
template <class MakeLine> void add(MakeLine&& makeLine) {
    if (MatchTranscript* log = recordingLog()) {
        append(*log, makeLine());
    }
}

} // namespace match_transcript
