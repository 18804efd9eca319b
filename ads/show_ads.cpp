/*
 * Passes a component's enabling and disabling on to the advert manager, and does nothing while
 * there is none.
 */
#include "ads/show_ads.h"

#include "ads/ads_manager_custom.h"

namespace ads {

void ShowAds::AdsToShow() {
    if (AdsManagerCustom* manager = AdsManagerCustom::instance()) {
        manager->ShowBanner();
    }
}

void ShowAds::AdsToHide() {
    if (AdsManagerCustom* manager = AdsManagerCustom::instance()) {
        manager->HideBanner();
    }
}

} // namespace ads
