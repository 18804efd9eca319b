/*
 * Reads the time for the rewards from a replaceable source, or from the core tick count when none
 * is set.
 */
#include "rewards/reward_clock.h"

#include "core/tick_count.h"
#include "platform/engine/app.h"

namespace rewards {

RewardClock& RewardClock::of(engine::App& app) {
    return app.singleton<RewardClock>();
}

std::int64_t RewardClock::nowTicks() const {
    return source ? source() : ticks::nowTicks();
}

} // namespace rewards
