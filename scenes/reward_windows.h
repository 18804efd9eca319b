#pragma once
// The menu's reward windows: fortune wheel, free rewards, card picker, daily calendar, the
// reward announcement and the no-video panel.

#include <string>

namespace engine {
class App;
class GameObject;
} // namespace engine

namespace scenes {

/// Names of the reward windows, as the preview flag takes them.
inline constexpr const char* kRewardWindows[] = {"wheel", "free-rewards", "cards", "daily"};

/// The reward windows of the menu, all hidden, built under `canvas`.
struct RewardWindows {
    engine::GameObject* wheel = nullptr;
    engine::GameObject* freeRewards = nullptr;
    engine::GameObject* cards = nullptr;
    engine::GameObject* daily = nullptr;

    /// Shows the window named as in kRewardWindows; false for an unknown name.
    bool open(const std::string& name) const;
};

RewardWindows buildRewardWindows(engine::App& app, engine::GameObject* canvas);

} // namespace scenes
