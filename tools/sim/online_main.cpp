/*
 * Plays a batch of simulated online matches one after another and turns their results into printed
 * totals and an exit code. Each match gets its own seed, derived from the run seed and the match
 * index; that seed draws a script, the run's options then override parts of it, and the same seed
 * goes on to play it. Faulty matches are reported as they occur, with a command line for replaying
 * them, and do not stop the loop.
 */
#include "tools/sim/online_main.h"

#include "tests/sim/online_match.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

/// The --slow-start and --leave-at-start arguments that play a run's match again.
std::string startArguments(const OnlineRun& run) {
    // Each piece starts with a space because the result is appended straight after the jitter
    // range; with both options off it stays empty. For example, 2.5 and 10 give " --slow-start
    // 2.5/10".
    std::string out;
    char text[64];
    if (run.slowStartSeconds > 0) {
        std::snprintf(text, sizeof text, " --slow-start %g/%g", run.slowStartSeconds,
                      run.slowStartEverySeconds);
        out += text;
    }
    // Zero is a real leaving time here, so only a negative value means off.
    if (run.leaveAtStartSeconds >= 0) {
        std::snprintf(text, sizeof text, " --leave-at-start %g", run.leaveAtStartSeconds);
        out += text;
    }
    return out;
}

} // namespace

int runOnline(const OnlineRun& run) {
    long long turns = 0;
    int desyncs = 0;
    int unfinished = 0;
    int eventsOnComputerTurns = 0;
    int mostHeld = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int m = 0; m < run.matches; ++m) {
        const std::uint64_t seed = online_sim::matchSeed(run.seed, m);
        online_sim::Script script =
            online_sim::drawScript(seed, run.devices, run.jitterMinMs, run.jitterMaxMs);
        script.transcripts = run.transcripts;
        if (run.slowStartSeconds > 0) {
            script.privateTable = true;
            // Overrides must come after the draw and before playMatch. With just two people in the
            // script, back() and people[1] are the same person, so both options land on one
            // device.
            script.people.back().slowStartSeconds = run.slowStartSeconds;
            script.people.back().slowStartEverySeconds = run.slowStartEverySeconds;
        }
        if (run.leaveAtStartSeconds >= 0) {
            script.privateTable = true;
            // Replaces the drawn leave and drop turns, leaving the departure during the start as
            // the one set here.
            script.people[1].leaveAfterTurns = -1;
            script.people[1].dropAfterTurns = -1;
            script.people[1].leaveRoomAtStartSeconds = run.leaveAtStartSeconds;
        }
        const online_sim::MatchResult result = online_sim::playMatch(script, seed);
        if (run.transcripts) {
            std::printf("match %d: %s\n", m, online_sim::describe(script, seed).c_str());
            for (const online_sim::DeviceResult& device : result.devices) {
                for (const std::string& line : device.transcript) {
                    std::printf("%s %s\n", device.id.c_str(), line.c_str());
                }
            }
        }
        turns += result.turns;
        eventsOnComputerTurns += result.eventsOnComputerTurns;
        // A peak across matches, not a sum like the other counters.
        mostHeld = std::max(mostHeld, result.mostHeld);
        if (result.desync || !result.finished) {
            // A match can count in both totals, though its printed label is then just "desync".
            desyncs += result.desync ? 1 : 0;
            unfinished += result.finished ? 0 : 1;
            const std::string slow = startArguments(run);
            std::printf("match %d %s: %s\n  %s\n  replay: marbolt-sim --online --devices %d "
                        "--jitter %d-%d%s --matches 1 --seed %llu\n",
                        m, result.desync ? "desync" : "unfinished",
                        online_sim::describe(script, seed).c_str(), result.report.c_str(),
                        run.devices, run.jitterMinMs, run.jitterMaxMs, slow.c_str(),
                        static_cast<unsigned long long>(seed));
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("devices: %d, links: %d-%d ms, seed: %llu\n", run.devices, run.jitterMinMs,
                run.jitterMaxMs, static_cast<unsigned long long>(run.seed));
    std::printf("turns: %lld (mean %.1f)\n", turns,
                run.matches > 0 ? static_cast<double>(turns) / run.matches : 0.0);
    std::printf("unfinished: %d\n", unfinished);
    std::printf("events on computer turns: %d\n", eventsOnComputerTurns);
    std::printf("most turn events held back: %d\n", mostHeld);
    std::printf("matches/s: %.1f\n", run.matches / seconds);
    std::printf("desyncs: %d matches: %d\n", desyncs, run.matches);
    // Events on computer turns fail the run too, even though they print no line for the match.
    return desyncs == 0 && unfinished == 0 && eventsOnComputerTurns == 0 ? 0 : 1;
}
