#pragma once
// Carries the banner while its screen is visible.

#include "platform/engine/component.h"

namespace ads {

enum class AdsTypeToShow { StandardBanner = 0 };

/// Shows the banner when its object is enabled and hides it when disabled.
class ShowAds : public engine::Component {
public:
    AdsTypeToShow _typeToShow = AdsTypeToShow::StandardBanner;

    void OnEnable() override { AdsToShow(); }
    void OnDisable() override { AdsToHide(); }
    void AdsToShow();
    void AdsToHide();
};

} // namespace ads
