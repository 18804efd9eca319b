#include "rewards/rewarded_video.h"

#include "platform/engine/app.h"

namespace rewards {

RewardedVideo& RewardedVideo::of(engine::App& app) {
    if (auto* player = app.service<RewardedVideo>()) {
        return *player;
    }
    return app.singleton<NoRewardedVideo>();
}

} // namespace rewards
