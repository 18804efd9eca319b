/*
 * Builds the caption from the reward constant, so the two cannot drift apart; without a text
 * component on the object it does nothing.
 */
#include "menu/invite_reward_text_script.h"

#include "core/static_strings.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/text.h"

#include <string>

void InviteRewardTextScript::Start() {
    if (auto* text = gameObject()->getComponent<engine::Text>()) {
        text->text = "Earn " + std::to_string(StaticStrings::rewardCoinsForFriendInvite) + " coins";
    }
}
