#pragma once
// A device running the real scenes headless on the virtual clock, with its settings in memory.

#include "board/ludo_game_controller.h"
#include "board/ludo_pawn_controller.h"
#include "core/game_manager.h"
#include "core/match_transcript.h"
#include "core/player_object.h"
#include "match/game_gui_controller.h"
#include "platform/engine/app.h"
#include "platform/engine/headless/virtual_clock.h"
#include "scenes/scenes.h"
#include "tests/support/memory_config.h"

#include <functional>
#include <memory>

/// One headless device with the game's scenes registered.
struct Device {
    explicit Device(std::uint64_t seed = 7, std::string name = "device")
        : app(memoryConfig(std::move(name), seed)), scope(app), clock({&app}, 1.f / 30.f) {
        scenes::registerAll(app);
        clock.fastForward = true;
        app.console().printLevel = engine::LogLevel::Error;
    }

    /// Starts a practice match and runs until its scene has started.
    void startMatch(int seats, MyGameMode mode, bool autoplay) {
        scenes::startLocalMatch(app, {seats, mode, autoplay});
        clock.step();
        clock.step();
    }

    bool runUntil(const std::function<bool()>& done, float seconds) {
        return clock.runUntil(done, seconds);
    }

    GameGUIController& gui() { return *GameGUIController::Instance(); }
    LudoGameController& ludo() { return *LudoGameController::Instance(); }
    GameManager& gm() { return GameManager::Instance(); }

    engine::App app;
    engine::App::Scope scope;
    engine::VirtualClock clock;
};
