#pragma once
// The matchmaking screen's object tree, and a preview of it without a server.

#include "core/enums.h"

#include <functional>
#include <string_view>

namespace engine {
class App;
class GameObject;
} // namespace engine

class MatchmakingScreen;

namespace scenes {

/// Builds the matchmaking screen (hidden) under `parent`.
MatchmakingScreen* buildMatchmakingScreen(engine::App& app, engine::GameObject* parent);

/// The seats and rules the menu has chosen for its next match.
struct MenuChoice {
    int seats = 4;
    MyGameMode mode = MyGameMode::Classic;
};

/// On a signed-in device: the menu's online play buttons ("PlayOnline", "PlayPrivate",
/// "JoinByCode") drawn right above `besides` (the practice button) in `canvas`, and the
/// matchmaking screen and its dialogs over everything. Returns false, building nothing, on a
/// device without matchmaking.
bool buildOnlinePlay(engine::App& app, engine::GameObject* canvas, engine::GameObject* besides,
                     const std::function<MenuChoice()>& choice);

/// The states the preview opens on: "matchmaking" (searching), "matchmaking-filling",
/// "matchmaking-private", "matchmaking-failed", "matchmaking-code", "matchmaking-long-wait".
inline constexpr std::string_view kMatchmakingScreens[] = {
    "matchmaking",        "matchmaking-filling", "matchmaking-private",
    "matchmaking-failed", "matchmaking-code",    "matchmaking-long-wait"};

/// Opens a scene that shows only the matchmaking screen in `screen`, with made-up players.
void openMatchmakingScreen(engine::App& app, std::string_view screen);

} // namespace scenes
