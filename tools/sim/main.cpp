// marbolt-sim: plays practice matches headless, as fast as the virtual clock allows, through the
// real scenes and components (the local seat plays itself), and prints what happened.

#include "board/ludo_pawn_controller.h"
#include "board/match_transcript.h"
#include "core/game_manager.h"
#include "core/player_object.h"
#include "match/game_gui_controller.h"
#include "platform/engine/app.h"
#include "platform/engine/headless/virtual_clock.h"
#include "scenes/scenes.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kTurnLimit = 5000;
constexpr double kStuckSeconds = 600;

struct Outcome {
    bool finished = false;
    bool stuck = false;
    int turns = 0;
    std::string winner;
};

// The end of the match log and where every pawn stands, for a match that stopped moving.
void printStuck(const GameGUIController& gui) {
    const auto& lines = match_transcript::current().lines;
    for (std::size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i) {
        std::printf("  | %s\n", lines[i].c_str());
    }
    for (const auto& seat : gui.playerObjects) {
        std::printf("  seat %s:", seat->id.c_str());
        for (engine::GameObject* object : seat->pawns) {
            const auto* pawn = object->getComponent<LudoPawnController>();
            std::printf(" %d%s", pawn->currentPosition,
                        pawn->pawnInJoint == nullptr
                            ? ""
                            : (pawn->mainInJoint ? "(pair, leads)" : "(pair)"));
        }
        std::printf("\n");
    }
}

Outcome playOne(engine::App& app, engine::VirtualClock& clock,
                const scenes::LocalMatchOptions& options, bool showStuck) {
    match_transcript::current().recording = showStuck;
    match_transcript::current().lines.clear();
    scenes::startLocalMatch(app, options);
    clock.step(); // loads the scene
    Outcome outcome;
    GameGUIController* gui = nullptr;
    int lastTurns = -1;
    double lastTurnAt = clock.now();
    while (true) {
        clock.step();
        gui = GameGUIController::Instance();
        if (gui == nullptr) {
            continue;
        }
        if (gui->FinishWindowActive || gui->turnsStarted > kTurnLimit) {
            break;
        }
        if (gui->turnsStarted != lastTurns) {
            lastTurns = gui->turnsStarted;
            lastTurnAt = clock.now();
        } else if (clock.now() - lastTurnAt > kStuckSeconds) {
            outcome.stuck = true; // no turn has begun for far longer than a turn lasts
            if (showStuck) {
                printStuck(*gui);
            }
            break;
        }
    }
    outcome.finished = gui->FinishWindowActive;
    outcome.turns = gui->turnsStarted;
    if (!gui->playersFinished.empty()) {
        outcome.winner = gui->playersFinished.front()->id;
    }
    gui->LeaveGame(true);
    clock.step(); // back to the menu
    return outcome;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Plays practice matches headless and prints win shares, turns and speed."};
    int matches = 100;
    int seats = 4;
    std::string modeName = "classic";
    std::uint64_t seed = 1;
    cli.add_option("--matches", matches, "number of matches")->check(CLI::PositiveNumber);
    cli.add_option("--seats", seats, "seats per match")->check(CLI::IsMember({2, 4}));
    cli.add_option("--mode", modeName, "rule variant")
        ->check(CLI::IsMember({"classic", "master", "quick"}));
    cli.add_option("--seed", seed, "random seed of the device");
    bool showStuck = false;
    cli.add_flag("--show-stuck", showStuck,
                 "print the end of the log of a match that stops moving");
    CLI11_PARSE(cli, argc, argv);

    const std::map<std::string, MyGameMode> modes = {{"classic", MyGameMode::Classic},
                                                     {"master", MyGameMode::Master},
                                                     {"quick", MyGameMode::Quick}};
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

    const scenes::LocalMatchOptions options{seats, modes.at(modeName), true};
    std::map<std::string, int> wins;
    long long totalTurns = 0;
    int longest = 0;
    int unfinished = 0;
    int stuck = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < matches; ++i) {
        const Outcome outcome = playOne(app, clock, options, showStuck);
        totalTurns += outcome.turns;
        longest = std::max(longest, outcome.turns);
        if (!outcome.finished) {
            ++unfinished;
            if (outcome.stuck) {
                ++stuck;
                std::printf("match %d stopped moving after %d turns\n", i, outcome.turns);
            } else {
                std::printf("match %d did not finish within %d turns\n", i, kTurnLimit);
            }
        } else {
            ++wins[outcome.winner.empty() ? "?" : outcome.winner];
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("matches: %d, seats: %d, mode: %s, seed: %llu\n", matches, seats, modeName.c_str(),
                static_cast<unsigned long long>(seed));
    for (const auto& [id, count] : wins) {
        std::printf("first place %-8s %5.1f %%\n", id.c_str(), 100.0 * count / matches);
    }
    std::printf("mean turns: %.1f\nlongest match: %d turns\nunfinished: %d (stopped moving: %d)\n",
                static_cast<double>(totalTurns) / matches, longest, unfinished, stuck);
    std::printf("virtual time: %.0f s\n", clock.now());
    std::printf("matches/s: %.1f\n", matches / seconds);
    // A match past the turn limit is a result of the rules (all pawns locked before home with
    // nothing left to capture); one that stops moving is a fault.
    return stuck == 0 ? 0 : 1;
}
