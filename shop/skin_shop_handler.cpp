#include "shop/skin_shop_handler.h"

#include "core/game_manager.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ref.h"
#include "platform/engine/ui/text.h"
#include "rewards/coin_credit.h"
#include "rewards/rewarded_video.h"
#include "shop/shop_profile.h"

namespace {

void show(engine::GameObject* object, bool on) {
    if (object != nullptr) {
        object->SetActive(on);
    }
}

int profileSkin(shop::SkinKind kind) {
    const MyPlayerData& profile = GameManager::Instance().myPlayerData;
    return kind == shop::SkinKind::Dice ? profile.GetDiceIndexKey() : profile.GetPuckIndexKey();
}

} // namespace

void SkinShopHandler::InitializeData() {
    engine::Settings& settings = app().settings();
    for (std::size_t i = 0; i < DisablerButtons.size(); ++i) {
        show(DisablerButtons[i], !shop::ownsSkin(settings, kind, static_cast<int>(i)));
    }
    for (engine::GameObject* mark : Highlighters) {
        show(mark, false);
    }
    const int selected = profileSkin(kind);
    if (selected >= 0 && selected < static_cast<int>(Highlighters.size())) {
        show(Highlighters[static_cast<std::size_t>(selected)], true);
    }
}

void SkinShopHandler::Select(int index) {
    // Only a skin unlocked on this device can go into matches.
    if (index < 0 || index >= static_cast<int>(DisablerButtons.size()) ||
        !shop::ownsSkin(app().settings(), kind, index)) {
        return;
    }
    shop::selectSkin(app(), kind, index);
    for (engine::GameObject* mark : Highlighters) {
        show(mark, false);
    }
    if (index < static_cast<int>(Highlighters.size())) {
        show(Highlighters[static_cast<std::size_t>(index)], true);
    }
}

void SkinShopHandler::Buy(int index) {
    if (index < 0 || index >= static_cast<int>(DisablerButtons.size())) {
        return;
    }
    Reward = index;
    if (IconImage != nullptr && index < static_cast<int>(IconSprites.size())) {
        IconImage->sprite = IconSprites[static_cast<std::size_t>(index)];
    }
    if (IconTitle != nullptr) {
        IconTitle->text = shop::skinTitle(kind, index);
    }
    show(BuyPopUpScreen, true);
}

void SkinShopHandler::BuyWithCoins() {
    // A skin already unlocked is only selected: a second press never pays twice.
    if (shop::ownsSkin(app().settings(), kind, Reward)) {
        GiveRewardOnVideo();
        return;
    }
    if (GameManager::Instance().myPlayerData.GetCoins() < shop::kSkinPrice) {
        show(dialog, true);
        return;
    }
    shop::payCoins(shop::kSkinPrice);
    GiveRewardOnVideo();
}

void SkinShopHandler::ShowRewardedAd() {
    rewards::RewardedVideo& video = rewards::RewardedVideo::of(app());
    if (!video.IsRewardedReady()) {
        show(VideoNotAvaiblePanel, true);
        video.RequestAdverts();
        return;
    }
    // The skin is fixed when the video starts: the pop-up may show another one by the time
    // the reward arrives, and a reward reported twice unlocks once.
    // A shop closed meanwhile still gets the skin the player watched for. Nothing is held while
    // the video plays, so a video without reward leaves nothing to undo.
    const int skin = Reward;
    engine::Ref<SkinShopHandler> self = this;
    engine::App* device = &app();
    const shop::SkinKind skinKind = kind;
    video.ShowRewardedPriority(rewards::once([self, device, skinKind, skin] {
                                   if (self != nullptr) {
                                       self->Reward = skin;
                                       self->GiveRewardOnVideo();
                                       return;
                                   }
                                   shop::unlockSkin(*device, skinKind, skin);
                                   shop::selectSkin(*device, skinKind, skin);
                               }),
                               {});
}

void SkinShopHandler::GiveRewardOnVideo() {
    show(BuyPopUpScreen, false);
    if (SuccessIconImage != nullptr && Reward >= 0 &&
        Reward < static_cast<int>(IconSprites.size())) {
        SuccessIconImage->sprite = IconSprites[static_cast<std::size_t>(Reward)];
    }
    show(BuySuccessScreen, true);
    shop::unlockSkin(app(), kind, Reward);
    Select(Reward);
    InitializeData();
}
