#pragma once
// The coin balance on the shop, kept up to date while the shop is open.

#include "platform/engine/component.h"

namespace engine {
class Text;
}

/// Rewrites its text whenever the profile's balance changes, checking five times a second.
class ShopCoinsLabel : public engine::Component {
public:
    engine::Text* text = nullptr;

    void OnEnable() override;
    /// Shows the balance now.
    void refresh();

private:
    int shown_ = -1;
    bool everShown_ = false;
};
