#pragma once
// The scenes of the game and the entry points the client's main() and tools call.

#include "core/enums.h"

#include <string>

namespace engine {
class App;
}

namespace scenes {

/// Scene names and build indices.
inline constexpr const char* kSplashScene = "Splash";
inline constexpr int kLoginSceneIndex = 1;
inline constexpr const char* kMenuScene = "MenuScene";
inline constexpr const char* kGameScene = "GameScene";

/// Registers every scene of the game with the App's scene manager.
void registerAll(engine::App& app);

/// The shop's name for openMenuWindow and the preview flag.
inline constexpr const char* kShopWindow = "shop";

/// Loads the menu with one of its windows open (a name of kMenuWindows or kRewardWindows, or
/// the shop). A device that has not signed in shows a made-up player, for a look at the screens.
void openMenuWindow(engine::App& app, const std::string& name);
/// Opens the menu on the shop; a device without an account gets a made-up one to look at.
void openShopPreview(engine::App& app);

/// What a local match against the computer is.
struct LocalMatchOptions {
    int seats = 4; // 2, 3 or 4
    MyGameMode mode = MyGameMode::Classic;
    /// The local seat plays itself (demos, tests, the simulator).
    bool autoplayLocalSeat = false;
    /// Coins the local player stakes. 0 is a practice match, which charges and pays nothing;
    /// with a stake the match charges it at the start and pays the prizes as a table does, into
    /// the local copy of the profile (there is no room and no backend). The caller checks the
    /// balance, as the table selection does.
    int stake = 0;
};

/// How the local matches that the menu starts are played on this device.
struct MenuLocalMatches {
    /// The local seat plays itself (scripted runs through the menu).
    bool autoplayLocalSeat = false;
};

/// Fills the opponent slots with computer players and loads "GameScene".
void startLocalMatch(engine::App& app, const LocalMatchOptions& options);

} // namespace scenes
