#pragma once
// One pack on a list of the shop (phrases or emoji): its price, its buy button and the "Owned"
// look once the account has it.

#include "platform/engine/component.h"

namespace engine {
class Button;
class GameObject;
class Text;
} // namespace engine

/// What the phrase and emoji items share: the price check, the payment and the owned look.
class PackShopItem : public engine::Component {
public:
    engine::Text* priceText = nullptr;
    engine::Text* chatName = nullptr;
    engine::Button* button = nullptr;
    /// Shown (with its child text "Owned") in place of the price once the pack is owned.
    engine::GameObject* buttonText = nullptr;
    /// The menu's too-few-coins panel.
    engine::GameObject* dialog = nullptr;
    int price = 0;
    /// The pack number as the account's list stores it.
    int index = 0;

    /// Pays the price and records the pack; too few coins show the dialog and change nothing.
    void buy();
    /// True when the account already has this pack.
    virtual bool owned() const = 0;

protected:
    /// Shows the price, and the owned look when the account has the pack.
    void showPriceAndOwnership();
    /// Adds the pack to the account's list.
    virtual void record() = 0;

private:
    void showOwned();
};
