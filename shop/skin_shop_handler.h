#pragma once
// One skin page of the shop (dice or pawns): locks, the selection mark, the unlock pop-up paid
// with coins or one rewarded video.

#include "platform/engine/component.h"
#include "platform/engine/ui/image.h"
#include "shop/shop_rules.h"

#include <vector>

namespace engine {
class GameObject;
class Image;
class Text;
} // namespace engine

/// The dice page and the pawn page of the shop, which behave alike; `kind` tells them apart.
class SkinShopHandler : public engine::Component {
public:
    shop::SkinKind kind = shop::SkinKind::Dice;
    /// The lock over each skin not unlocked on this device; its length is the number of skins.
    std::vector<engine::GameObject*> DisablerButtons;
    /// The mark of the selected skin, parallel to DisablerButtons.
    std::vector<engine::GameObject*> Highlighters;
    engine::GameObject* BuyPopUpScreen = nullptr;
    engine::GameObject* BuySuccessScreen = nullptr;
    /// The skin picture in the pop-up and in the success screen.
    engine::Image* IconImage = nullptr;
    engine::Image* SuccessIconImage = nullptr;
    /// The skin's name in the pop-up.
    engine::Text* IconTitle = nullptr;
    std::vector<engine::Sprite> IconSprites;
    /// The menu's panels: too few coins, and no video to play.
    engine::GameObject* dialog = nullptr;
    engine::GameObject* VideoNotAvaiblePanel = nullptr;
    /// The skin of the open pop-up.
    int Reward = 0;

    void OnEnable() override { InitializeData(); }

    /// Locks the skins not unlocked on this device and marks the one the profile uses.
    void InitializeData();
    /// Uses skin `index` in matches from now on.
    void Select(int index);
    /// Opens the unlock pop-up for skin `index`.
    void Buy(int index);
    /// The pop-up's coin button.
    void BuyWithCoins();
    /// The pop-up's video button.
    void ShowRewardedAd();
    /// The unlock, once the coins are paid or the video ran to its end.
    void GiveRewardOnVideo();
};
