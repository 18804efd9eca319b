#pragma once
// The invite button's caption: what inviting a friend pays.

#include "platform/engine/component.h"

/// At its first frame writes "Earn <reward> coins" into its own text.
class InviteRewardTextScript : public engine::Component {
public:
    void Start() override;
};
