#pragma once
// One test device for the rewards: memory-only settings, a profile with coins, and a local clock
// that moves with the virtual clock.

#include "core/game_manager.h"
#include "platform/engine/app.h"
#include "rewards/daily_reward_rules.h"
#include "rewards/reward_clock.h"
#include "rewards/rewarded_video.h"
#include "tests/support/memory_config.h"
#include "tests/support/scripted_video.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

/// A named object under `parent`, as the windows' builders make them.
inline engine::GameObject* child(engine::App& app, engine::GameObject* parent,
                                 const std::string& name) {
    engine::GameObject* object = app.createObject(name);
    object->setParent(parent);
    return object;
}

/// A device whose clock starts at `startTicks` (local) and runs with its virtual time.
class RewardDevice {
public:
    explicit RewardDevice(std::int64_t startTicks = kStart, std::uint64_t seed = 7)
        : app_(memoryConfig("rewards", seed)), scope_(app_) {
        rewards::RewardClock::of(app_).source = [this, startTicks] {
            return startTicks + offset + static_cast<std::int64_t>(app_.preciseTime() * 1e7);
        };
        video = std::make_shared<ScriptedVideo>();
        app_.setService<rewards::RewardedVideo>(video);
    }

    engine::App& app() { return app_; }
    GameManager& gm() { return GameManager::Instance(); }
    int coins() { return gm().myPlayerData.GetCoins(); }
    void setProfile(MyPlayerData::Map values) {
        gm().myPlayerData = MyPlayerData(std::move(values));
    }
    /// Runs frames of 1/50 s for `seconds`.
    void run(float seconds) {
        for (float t = 0; t < seconds; t += 0.02f) {
            app_.step(0.02f);
        }
    }
    std::int64_t now() { return rewards::RewardClock::of(app_).nowTicks(); }

    static constexpr std::int64_t kStart = 638450000000000000; // early 2024
    /// Extra ticks added to the clock (a player who comes back later).
    std::int64_t offset = 0;
    std::shared_ptr<ScriptedVideo> video;

private:
    engine::App app_;
    engine::App::Scope scope_;
};
