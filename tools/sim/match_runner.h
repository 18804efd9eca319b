#pragma once
// The simulator's core: plays local matches against the computer headless, each on a fresh
// device seeded for that match alone, so any match of a run can be played again by itself.

#include "scenes/scenes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sim {

/// How every match of a run is set up.
struct RunSettings {
    /// Seats, mode and stake; the local seat always plays itself.
    scenes::LocalMatchOptions match;
    /// Coins in the local profile when a match starts (a staked match charges them).
    int startCoins = 1000000;
    /// Keep the match log: every line with its clock time, the seat table, the computer lists,
    /// warnings of the engine console.
    bool transcript = false;
    /// Report the end of the log and the pawns of a match that stops moving.
    bool showStuck = false;
};

/// One seat as the match set it up.
struct SeatRow {
    int playerIndex = 0;
    std::string id;
    bool computer = false;
    bool local = false;
    int displayPosition = -1;
};

/// What happened in one match.
struct MatchRun {
    int number = 0;
    std::uint64_t seed = 0;
    bool finished = false;
    /// No turn began for far longer than a turn lasts: a fault.
    bool stuck = false;
    int turns = 0;
    /// Seat ids in placement order.
    std::vector<std::string> places;
    std::string localId;
    std::vector<SeatRow> seats;
    /// Coins in the local profile when the match ended.
    int coinsAfter = 0;
    double virtualSeconds = 0;
    /// The match log (when kept), with the clock time of each line.
    std::vector<std::string> lines;
    std::vector<double> times;
    /// The end of the log and the pawns, for a match that stopped moving.
    std::vector<std::string> stuckReport;
};

/// The rule variants by their command-line names.
inline constexpr std::pair<const char*, MyGameMode> kModes[] = {
    {"classic", MyGameMode::Classic}, {"master", MyGameMode::Master}, {"quick", MyGameMode::Quick}};
const char* modeName(MyGameMode mode);

/// The device seed of match `match` of a run: match 0 plays on the run's seed itself, so a
/// match's seed given back as the run's seed plays that match again as match 0.
std::uint64_t matchSeed(std::uint64_t runSeed, int match);

/// Plays one match on a new device seeded with `seed`.
MatchRun playMatch(const RunSettings& settings, int number, std::uint64_t seed);

/// Plays `count` matches with the seeds derived from `runSeed`, handing each to `onMatch`.
void runMatches(const RunSettings& settings, std::uint64_t runSeed, int count,
                const std::function<void(const MatchRun&)>& onMatch);

/// The match's transcript as printed: a header with the seed and the flags that replay it, then
/// every line behind its clock time.
std::vector<std::string> transcriptText(const RunSettings& settings, const MatchRun& run);

} // namespace sim
