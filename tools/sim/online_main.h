#pragma once
// marbolt-sim --online: whole matches of several devices through the multi-device harness.

#include <cstdint>

/// What one --online run plays.
struct OnlineRun {
    int devices = 2;
    int jitterMinMs = 0;
    int jitterMaxMs = 300;
    int matches = 100;
    std::uint64_t seed = 1;
    /// Print every device's match log of every match.
    bool transcripts = false;
    /// When above 0, every match is a private table whose last device is slow for this long
    /// once it is in the room (see Person::slowStartSeconds).
    double slowStartSeconds = 0;
    double slowStartEverySeconds = 0;
    /// When 0 or more, every match is a private table whose second device leaves this many
    /// seconds into the start (see Person::leaveRoomAtStartSeconds).
    double leaveAtStartSeconds = -1;
};

/// Plays the run, prints a line per faulty match and the totals; the last line is
/// "desyncs: D matches: M". Returns the process exit code.
int runOnline(const OnlineRun& run);
