/*
 * Plays each match inside its own engine app, stepping a virtual clock until the finish window
 * opens, the turn limit is passed or no new turn begins for too long. runMatches derives a seed
 * for each match and passes it to playMatch, which sets up the profile, runs the loop and copies
 * the results into a MatchRun that outlives the app. The match log is reached through
 * match_transcript::current(), so it is cleared before a match starts and copied out before the
 * function returns. transcriptText later turns such a run into printable lines and needs the same
 * settings the match was played with.
 */
#include "tools/sim/match_runner.h"

#include "board/ludo_pawn_controller.h"
#include "core/game_manager.h"
#include "core/match_transcript.h"
#include "core/player_object.h"
#include "match/game_gui_controller.h"
#include "match/local_identity.h"
#include "platform/engine/app.h"
#include "platform/engine/headless/virtual_clock.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace sim {

namespace {

// The match is cut off once more turns than this have started, so a match that ends within 5000
// turns is not affected.
constexpr int kTurnLimit = 5000;
// Measured on the virtual clock, so a slow machine cannot make a match look stuck.
constexpr double kStuckSeconds = 600;
constexpr std::size_t kStuckTail = 30;

// The comma goes in front of every value but the first: 3, 5, 6 becomes "3,5,6".
std::string joined(const std::vector<int>& values) {
    std::string out;
    for (int value : values) {
        out += (out.empty() ? "" : ",") + std::to_string(value);
    }
    return out;
}

std::string joined(const std::vector<float>& values) {
    std::string out;
    for (float value : values) {
        char buffer[32];
        // to_chars writes the shortest text that reads back as the same float and ignores the
        // locale, so 0.5 stays "0.5" where std::to_string gives "0.500000". If it fails, the range
        // appended below is empty.
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        out += out.empty() ? "" : ",";
        out.append(buffer, ec == std::errc{} ? end : buffer);
    }
    return out;
}

/// Each seat with its player index, id, kind and the screen position it was given.
std::vector<SeatRow> seatTable(const GameGUIController& gui) {
    std::vector<SeatRow> rows;
    for (std::size_t i = 0; i < gui.playerObjects.size(); ++i) {
        const PlayerObject& seat = *gui.playerObjects[i];
        // The position starts at -1 and stays there when the seat's avatar is in none of the four
        // slots.
        SeatRow row{static_cast<int>(i), seat.id, seat.isBot, seat.id == gui.myId, -1};
        for (int p = 0; p < 4; ++p) {
            // The null check comes first because a seat without an avatar would otherwise match an
            // empty slot.
            if (seat.AvatarObject != nullptr && gui.Players[p] == seat.AvatarObject) {
                row.displayPosition = p;
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

/// Engine console warnings and errors go into the match log at the time they are noticed (the
/// end of the frame that logged them); the console is emptied so each is taken once.
void takeConsoleWarnings(engine::App& app) {
    if (app.console().lines().empty()) {
        return;
    }
    for (const engine::Console::Line& line : app.console().lines()) {
        if (line.level >= engine::LogLevel::Warning) {
            match_transcript::add([&] {
                return std::string(line.level == engine::LogLevel::Error ? "error: "
                                                                         : "warning: ") +
                       line.text;
            });
        }
    }
    app.console().clear();
}

/// The end of the match log and where every pawn stands, for a match that stopped moving.
std::vector<std::string> stuckReport(const GameGUIController& gui) {
    std::vector<std::string> out;
    const auto& lines = match_transcript::current().lines;
    // The size is compared before subtracting because it is unsigned and would wrap for a short
    // log. With 45 lines the loop starts at 15 and prints the last 30; with 12 it starts at 0.
    for (std::size_t i = lines.size() > kStuckTail ? lines.size() - kStuckTail : 0;
         i < lines.size(); ++i) {
        out.push_back("  | " + lines[i]);
    }
    for (const auto& seat : gui.playerObjects) {
        std::string row = "  seat " + seat->id + ":";
        for (engine::GameObject* object : seat->pawns) {
            // The result is used without a check, so every object in a seat's pawns must carry
            // this component.
            const auto* pawn = object->getComponent<LudoPawnController>();
            row += " " + std::to_string(pawn->currentPosition);
            if (pawn->pawnInJoint != nullptr) {
                row += pawn->mainInJoint ? "(pair, leads)" : "(pair)";
            }
        }
        out.push_back(std::move(row));
    }
    return out;
}

} // namespace

// The text returned is a literal from kModes, or "?" for a mode not listed there, so it stays
// valid for the whole program and must not be freed.
const char* modeName(MyGameMode mode) {
    for (const auto& [name, value] : kModes) {
        if (value == mode) {
            return name;
        }
    }
    return "?";
}

std::uint64_t matchSeed(std::uint64_t runSeed, int match) {
    if (match == 0) {
        return runSeed;
    }
    // splitmix64 of the run seed and the match number: neighbouring matches share no draws.
    std::uint64_t z = runSeed + 0x9e3779b97f4a7c15ULL * static_cast<std::uint64_t>(match);
    // The arithmetic is unsigned and wraps by definition. Each step can be undone (an odd factor,
    // a shift mixed in by xor), so within one run two different match numbers from 1 up cannot get
    // the same seed.
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

MatchRun playMatch(const RunSettings& settings, int number, std::uint64_t seed) {
    engine::AppConfig config;
    config.deviceName = "sim";
    config.persistSettings = false;
    config.seed = seed;
    engine::App app(config);
    engine::App::Scope scope(app);
    app.console().printLevel = engine::LogLevel::Error;
    scenes::registerAll(app);
    // Large steps are safe: every walk and delay is a scheduled call or a tween that completes.
    engine::VirtualClock clock({&app}, 0.25f);
    clock.fastForward = true;
    clock.maxJump = 2.5f;

    MatchRun run;
    run.number = number;
    run.seed = seed;
    MatchTranscript& log = match_transcript::current();
    // stuckReport reads the end of this log, so recording is needed for --show-stuck as well, even
    // when no transcript is printed.
    log.recording = settings.transcript || settings.showStuck;
    log.clear();
    // Drops what the console gathered during set-up, so the first warnings taken into the log come
    // from the match itself.
    app.console().clear();

    // Works on a copy because the settings are shared by all matches of the run. Autoplay is
    // forced on whatever the caller set, as nobody is there to move the local seat.
    scenes::LocalMatchOptions options = settings.match;
    options.autoplayLocalSeat = true;
    scenes::startLocalMatch(app, options);
    GameManager& gm = GameManager::Instance();
    // Has to be done before the first clock step, so that the stake is charged on these coins:
    // 1000 with a stake of 100 becomes 900. The profile keeps its values as text, and an amount
    // already there is replaced.
    gm.myPlayerData.data->insert_or_assign(std::string(MyPlayerData::CoinsKey),
                                           std::to_string(settings.startCoins));
    match_transcript::add([&] { return "computer dice: " + joined(gm.botDiceValues); });
    match_transcript::add([&] { return "computer delays: " + joined(gm.botDelays); });

    GameGUIController* gui = nullptr;
    // No real turn count is -1, so the first frame with a controller sets the time from which
    // waiting is measured.
    int lastTurns = -1;
    double lastTurnAt = clock.now();
    while (true) {
        clock.step();
        // Taken after every single step, so a warning lands in the log among the lines of its own
        // frame.
        takeConsoleWarnings(app);
        if (gui == nullptr) {
            gui = GameGUIController::Instance();
            if (gui == nullptr) {
                continue;
            }
            // The scene has just started: the seats are set, no turn has begun yet.
            run.seats = seatTable(*gui);
            for (const SeatRow& row : run.seats) {
                match_transcript::add([&] {
                    return "seat " + std::to_string(row.playerIndex) + ": " + row.id + ", " +
                           (row.computer ? "computer"
                            : row.local  ? "local"
                                         : "remote") +
                           ", position " + std::to_string(row.displayPosition);
                });
            }
        }
        // Looked at before the stuck check, so a match that ends after a long quiet stretch still
        // counts as finished. Passing the turn limit leaves both finished and stuck false, which
        // is how callers tell that case apart.
        if (gui->FinishWindowActive || gui->turnsStarted > kTurnLimit) {
            break;
        }
        // Only a newly started turn counts as progress. If the last one began at 120 s, the match
        // is given up on the first frame after 720 s.
        if (gui->turnsStarted != lastTurns) {
            lastTurns = gui->turnsStarted;
            lastTurnAt = clock.now();
        } else if (clock.now() - lastTurnAt > kStuckSeconds) {
            run.stuck = true;
            if (settings.showStuck) {
                // Built here because the seats and pawns it reads belong to the match and are not
                // available to the caller afterwards.
                run.stuckReport = stuckReport(*gui);
            }
            break;
        }
    }
    run.finished = gui->FinishWindowActive;
    run.turns = gui->turnsStarted;
    // The order of finishing becomes the order of places. A match that was cut off may list fewer
    // ids than it has seats.
    for (const auto& seat : gui->playersFinished) {
        run.places.push_back(seat->id);
    }
    run.localId = gui->myId;
    // Read after the loop, so both the charge and any prize are included.
    run.coinsAfter = gm.myPlayerData.GetCoins();
    run.virtualSeconds = clock.now();
    // With only --show-stuck the log was recorded for the report alone, so the run's lines and
    // times stay empty.
    if (settings.transcript) {
        run.lines = log.lines;
        run.times = log.times;
    }
    return run;
}

void runMatches(const RunSettings& settings, std::uint64_t runSeed, int count,
                const std::function<void(const MatchRun&)>& onMatch) {
    for (int i = 0; i < count; ++i) {
        // The matches run one after another. Each result lives only until onMatch returns, so a
        // callback that wants to keep it must copy it. A count of 0 makes no calls.
        onMatch(playMatch(settings, i, matchSeed(runSeed, i)));
    }
}

std::vector<std::string> transcriptText(const RunSettings& settings, const MatchRun& run) {
    const scenes::LocalMatchOptions& match = settings.match;
    // One match is enough for the replay because match 0 plays on the run's seed unchanged. A
    // stake chosen by table is already a plain amount here, so --stake covers it.
    std::string replay = "--seed " + std::to_string(run.seed) + " --matches 1 --seats " +
                         std::to_string(match.seats) + " --mode " + modeName(match.mode);
    // The coins matter only when something is charged, so a practice match leaves both flags out.
    if (match.stake > 0) {
        replay += " --stake " + std::to_string(match.stake) + " --coins " +
                  std::to_string(settings.startCoins);
    }
    std::vector<std::string> out;
    out.push_back("match " + std::to_string(run.number) + " seed " + std::to_string(run.seed) +
                  " (replay: " + replay + ")");
    for (std::size_t i = 0; i < run.lines.size(); ++i) {
        char time[32];
        // Lines and times run in parallel; a line without a time gets 0. The width keeps the
        // columns aligned: 12.5 prints as four spaces, "12.500" and two more spaces.
        std::snprintf(time, sizeof time, "%10.3f  ", i < run.times.size() ? run.times[i] : 0.0);
        out.push_back(time + run.lines[i]);
    }
    return out;
}

} // namespace sim
