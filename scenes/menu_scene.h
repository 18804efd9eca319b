#pragma once
// The menu scene "MenuScene": the main menu, the table selector, the profile editor, the
// settings, the rate prompt and the too-few-coins dialog, over the reward windows.

#include <string>

namespace engine {
class App;
}

namespace scenes {

/// Names of the menu's own windows, as the preview flag takes them.
inline constexpr const char* kMenuWindows[] = {"menu",  "table-selector", "private-table",
                                               "local", "profile",        "settings",
                                               "rate",  "no-coins",       "sign-out"};

/// The object that plays the sounds of animations, kept across scenes: made by the first scene
/// that needs it, with the sound switch applied to the device's volume.
void keepAnimationSounds(engine::App& app);

/// Builds the menu scene; opens `window` (a name of kMenuWindows or of kRewardWindows) once
/// it is built, when not empty.
void buildMenuScene(engine::App& app, const std::string& window);

} // namespace scenes
