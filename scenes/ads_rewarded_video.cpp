/*
 * Forwards each rewarded-video call to the advert manager, looked up afresh every time, so a
 * missing manager ends in a fallback instead of a null call.
 */
#include "scenes/ads_rewarded_video.h"

#include "ads/ads_manager_custom.h"

namespace scenes {

bool AdsRewardedVideo::IsRewardedReady() {
    const ads::AdsManagerCustom* manager = ads::AdsManagerCustom::instance();
    return manager != nullptr && manager->CheckInternetAvailable() &&
           manager->IsRewardedAvaialable();
}

void AdsRewardedVideo::ShowRewardedPriority(std::function<void()> onReward,
                                            std::function<void()> onNoReward) {
    if (ads::AdsManagerCustom* manager = ads::AdsManagerCustom::instance()) {
        manager->ShowRewardedAdmobPriority(std::move(onReward), std::move(onNoReward));
    } else if (onNoReward) {
        // With no manager the refusal arrives before this function returns; an empty callback is
        // skipped, since calling one would throw.
        onNoReward();
    }
}

void AdsRewardedVideo::RequestAdverts() {
    if (ads::AdsManagerCustom* manager = ads::AdsManagerCustom::instance()) {
        manager->LoadInterstitialBro();
        manager->LoadRewardedBro();
    }
}

} // namespace scenes
