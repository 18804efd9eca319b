#pragma once
// The matchmaking screen's object tree, and a preview of it without a server.

#include <string_view>

namespace engine {
class App;
class GameObject;
} // namespace engine

class MatchmakingScreen;

namespace scenes {

/// Builds the matchmaking screen (hidden) under `parent`.
MatchmakingScreen* buildMatchmakingScreen(engine::App& app, engine::GameObject* parent);

/// On a signed-in device: the matchmaking screen and the private code dialog over everything in
/// the menu's `canvas`, and the menu's hooks that start the chosen table or open the code dialog;
/// `notEnoughCoins` is the menu's panel. Returns false, building nothing, on a device without
/// matchmaking.
bool buildOnlinePlay(engine::App& app, engine::GameObject* canvas,
                     engine::GameObject* notEnoughCoins);

/// The states the preview opens on: "matchmaking" (searching), "matchmaking-filling",
/// "matchmaking-private", "matchmaking-failed", "matchmaking-code", "matchmaking-long-wait".
inline constexpr std::string_view kMatchmakingScreens[] = {
    "matchmaking",        "matchmaking-filling", "matchmaking-private",
    "matchmaking-failed", "matchmaking-code",    "matchmaking-long-wait"};

/// Opens a scene that shows only the matchmaking screen in `screen`, with made-up players.
void openMatchmakingScreen(engine::App& app, std::string_view screen);

} // namespace scenes
