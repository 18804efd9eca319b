// marbolt-sim: plays local matches against the computer headless, as fast as the virtual clock
// allows, through the real scenes and components (the local seat plays itself), and prints what
// happened; with --transcript every line of every match with its clock time.

#include "core/static_strings.h"
#include "tools/sim/match_runner.h"
#include "tools/sim/online_main.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

// Reads the flags, then either hands over to runOnline or plays local matches and sums them up.
// The exit code is 2 for values refused by the checks written here, 1 when a local match stopped
// moving and 0 otherwise; the online branch returns what runOnline gives.
int main(int argc, char** argv) {
    CLI::App cli{"Plays local matches headless and prints win shares, turns and speed."};
    int matches = 100;
    int seats = 4;
    std::string modeName = "classic";
    std::uint64_t seed = 1;
    int stake = 0;
    // -1 means that no table was asked for. The range check on the flag starts at 0, so a user
    // cannot enter this value.
    int table = -1;
    sim::RunSettings settings;
    cli.add_option("--matches", matches, "number of matches")->check(CLI::PositiveNumber);
    cli.add_option("--seats", seats, "seats per match")->check(CLI::IsMember({2, 3, 4}));
    cli.add_option("--mode", modeName, "rule variant")
        ->check(CLI::IsMember({"classic", "master", "quick"}));
    cli.add_option("--seed", seed,
                   "seed of the run; match 0 plays on it, later matches on seeds derived from it");
    auto* stakeOption = cli.add_option("--stake", stake,
                                       "coins staked: charged at the start, prizes paid into "
                                       "the local profile (0: practice)")
                            ->check(CLI::NonNegativeNumber);
    // The size is unsigned, so it is cast before 1 is taken off and can serve as the signed upper
    // bound of the range check.
    const int lastTable = static_cast<int>(StaticStrings::bidValues.size()) - 1;
    cli.add_option("--table", table, "play for the stake of table K")
        ->check(CLI::Range(0, lastTable))
        ->excludes(stakeOption);
    // The default shown and used is the one in RunSettings, since the option is bound to that
    // field directly.
    cli.add_option("--coins", settings.startCoins, "coins in the local profile at match start")
        ->check(CLI::NonNegativeNumber);
    cli.add_flag("--transcript", settings.transcript,
                 "print every line of every match with its virtual time");
    cli.add_flag("--show-stuck", settings.showStuck,
                 "print the end of the log of a match that stops moving");
    bool online = false;
    int devices = 2;
    std::string jitter = "0-300";
    cli.add_flag("--online", online,
                 "play online matches of several devices over the in-memory network and check "
                 "that they stay in step");
    cli.add_option("--devices", devices, "devices of an online match")->check(CLI::Range(2, 4));
    cli.add_option("--jitter", jitter, "one-way delay of each link in ms, MIN-MAX");
    std::string slowStart;
    cli.add_option("--slow-start", slowStart,
                   "private tables whose last device is slow once in the room: SECONDS it hands "
                   "the network over never, or SECONDS/EVERY only once every EVERY seconds");
    double leaveAtStart = -1;
    cli.add_option("--leave-at-start", leaveAtStart,
                   "private tables whose second device leaves this many seconds into the start");
    // The options are bound to the variables above, which change only here. On a bad flag or on
    // --help this macro returns from main, so the code below can rely on the ranges checked above.
    CLI11_PARSE(cli, argc, argv);
    // Online runs take their size from --devices. The flags for seats, mode, stake, table, coins
    // and stuck reports are not passed on.
    if (online) {
        OnlineRun run;
        run.devices = devices;
        run.matches = matches;
        run.seed = seed;
        run.transcripts = settings.transcript;
        // Both numbers must be read: "0-300" gives 0 and 300, while "300" gives one number and is
        // refused. "-5-10" reads as -5 and 10 and fails on the negative minimum; "300-0" fails on
        // the order.
        if (std::sscanf(jitter.c_str(), "%d-%d", &run.jitterMinMs, &run.jitterMaxMs) != 2 ||
            run.jitterMinMs < 0 || run.jitterMaxMs < run.jitterMinMs) {
            std::fprintf(stderr, "--jitter takes MIN-MAX in ms, for example 0-300\n");
            return 2;
        }
        // One number is enough here: "6" sets only the seconds and leaves the interval at its
        // default, while "6/0.5" sets both.
        if (!slowStart.empty() && (std::sscanf(slowStart.c_str(), "%lf/%lf", &run.slowStartSeconds,
                                               &run.slowStartEverySeconds) < 1 ||
                                   run.slowStartSeconds <= 0 || run.slowStartEverySeconds < 0)) {
            std::fprintf(stderr,
                         "--slow-start takes SECONDS or SECONDS/EVERY, for example 6/0.5\n");
            return 2;
        }
        run.leaveAtStartSeconds = leaveAtStart;
        return runOnline(run);
    }
    // From here on a table is just a stake, so the check against the coins below covers both ways
    // of giving one.
    if (table >= 0) {
        stake = StaticStrings::bidValues[static_cast<std::size_t>(table)];
    }
    // A stake equal to all the coins is allowed and leaves the profile at 0 after the charge.
    if (stake > settings.startCoins) {
        std::fprintf(stderr, "the stake %d is more than the %d coins of the profile\n", stake,
                     settings.startCoins);
        return 2;
    }

    settings.match.seats = seats;
    // The parser's list of names and kModes have to agree. A name accepted there but absent here
    // would leave the mode at its default without any message.
    for (const auto& [name, mode] : sim::kModes) {
        if (modeName == name) {
            settings.match.mode = mode;
        }
    }
    settings.match.stake = stake;

    std::map<std::string, int> wins;
    long long totalTurns = 0;
    int longest = 0;
    int unfinished = 0;
    int stuck = 0;
    double virtualSeconds = 0;
    const auto start = std::chrono::steady_clock::now();
    // Called once after each match, before the next one starts, so output appears as the run goes
    // on and no match has to be kept in memory. The counters are captured by reference, and
    // runMatches returns before they are read.
    sim::runMatches(settings, seed, matches, [&](const sim::MatchRun& run) {
        if (settings.transcript) {
            for (const std::string& line : sim::transcriptText(settings, run)) {
                std::printf("%s\n", line.c_str());
            }
        }
        // Empty unless --show-stuck was given and this match stopped moving.
        for (const std::string& line : run.stuckReport) {
            std::printf("%s\n", line.c_str());
        }
        // Turns and virtual time of unfinished matches count too, so one match that hits the turn
        // limit raises the mean and becomes the longest.
        totalTurns += run.turns;
        longest = std::max(longest, run.turns);
        virtualSeconds += run.virtualSeconds;
        if (!run.finished) {
            ++unfinished;
            // A stuck match is counted in both numbers; the rest of the unfinished ones ran past
            // the turn limit.
            if (run.stuck) {
                ++stuck;
                std::printf("match %d (seed %llu) stopped moving after %d turns\n", run.number,
                            static_cast<unsigned long long>(run.seed), run.turns);
            } else {
                std::printf("match %d (seed %llu) did not finish within %d turns\n", run.number,
                            static_cast<unsigned long long>(run.seed), run.turns);
            }
        } else {
            ++wins[run.places.empty() ? "?" : run.places.front()];
        }
    });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("matches: %d, seats: %d, mode: %s, seed: %llu, stake: %d\n", matches, seats,
                modeName.c_str(), static_cast<unsigned long long>(seed), stake);
    // The shares are of all matches, not of the finished ones: with 100 matches of which 5 did not
    // finish, they add up to 95 %.
    for (const auto& [id, count] : wins) {
        std::printf("first place %-8s %5.1f %%\n", id.c_str(), 100.0 * count / matches);
    }
    // The number of matches is at least 1 by the check on its flag, so the divisions are defined.
    // The cast keeps the fraction: 1234 turns in 100 matches print as 12.3.
    std::printf("mean turns: %.1f\nlongest match: %d turns\nunfinished: %d (stopped moving: %d)\n",
                static_cast<double>(totalTurns) / matches, longest, unfinished, stuck);
    std::printf("virtual time: %.0f s\n", virtualSeconds);
    std::printf("matches/s: %.1f\n", matches / seconds);
    // A match past the turn limit is a result of the rules (all pawns locked before home with
    // nothing left to capture); one that stops moving is a fault.
    return stuck == 0 ? 0 : 1;
}
