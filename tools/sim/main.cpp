// marbolt-sim: plays practice matches headless, as fast as the virtual clock allows, through the
// real scenes and components (the local seat plays itself), and prints what happened.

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

struct Outcome {
    bool finished = false;
    int turns = 0;
    std::string winner;
};

Outcome playOne(engine::App& app, engine::VirtualClock& clock, const scenes::LocalMatchOptions& options) {
    scenes::startLocalMatch(app, options);
    clock.step(); // loads the scene
    Outcome outcome;
    GameGUIController* gui = nullptr;
    while (true) {
        clock.step();
        gui = GameGUIController::Instance();
        if (gui == nullptr) {
            continue;
        }
        if (gui->FinishWindowActive || gui->turnsStarted > kTurnLimit) {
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
    cli.add_option("--mode", modeName, "rule variant")->check(CLI::IsMember({"classic", "master", "quick"}));
    cli.add_option("--seed", seed, "random seed of the device");
    CLI11_PARSE(cli, argc, argv);

    const std::map<std::string, MyGameMode> modes = {
        {"classic", MyGameMode::Classic}, {"master", MyGameMode::Master}, {"quick", MyGameMode::Quick}};
    engine::AppConfig config;
    config.deviceName = "sim";
    config.persistSettings = false;
    config.seed = seed;
    engine::App app(config);
    engine::App::Scope scope(app);
    app.console().printLevel = engine::LogLevel::Error;
    scenes::registerAll(app);
    // Large steps are safe: every walk and delay is a scheduled call or a tween that completes.
    engine::VirtualClock clock({&app}, 0.1f);
    clock.fastForward = true;
    clock.maxJump = 2.5f;

    const scenes::LocalMatchOptions options{seats, modes.at(modeName), true};
    std::map<std::string, int> wins;
    long long totalTurns = 0;
    int longest = 0;
    int unfinished = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < matches; ++i) {
        const Outcome outcome = playOne(app, clock, options);
        totalTurns += outcome.turns;
        longest = std::max(longest, outcome.turns);
        if (!outcome.finished) {
            ++unfinished;
            std::printf("match %d did not finish within %d turns\n", i, kTurnLimit);
        } else {
            ++wins[outcome.winner.empty() ? "?" : outcome.winner];
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("matches: %d, seats: %d, mode: %s, seed: %llu\n", matches, seats, modeName.c_str(),
                static_cast<unsigned long long>(seed));
    for (const auto& [id, count] : wins) {
        std::printf("first place %-8s %5.1f %%\n", id.c_str(), 100.0 * count / matches);
    }
    std::printf("mean turns: %.1f\nlongest match: %d turns\nunfinished: %d\n",
                static_cast<double>(totalTurns) / matches, longest, unfinished);
    std::printf("virtual time: %.0f s\n", clock.now());
    std::printf("matches/s: %.1f\n", matches / seconds);
    return unfinished == 0 ? 0 : 1;
}
