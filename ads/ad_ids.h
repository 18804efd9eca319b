#pragma once
// Advert unit identifiers. Both sets name units of the game server's house ads; a deployment
// that sells its space to a network replaces the production set.

#include <string>

namespace ads {

/// One set of advert unit identifiers.
struct ADIDs {
    std::string appId;
    std::string bannerId;
    std::string RectangleBannerId;
    std::string inter_High_MainMenu;
    std::string rewardedId_High;
    std::string appOpenId;
};

/// The units the shipped game asks for.
inline ADIDs productionAdIds() {
    return {"marbolt",          "marbolt-banner",  "marbolt-rectangle", "marbolt-menu-interstitial",
            "marbolt-rewarded", "marbolt-app-open"};
}

/// Units whose impressions an operator leaves out of the real counts.
inline ADIDs testAdIds() {
    return {"marbolt-test",      "test-banner",   "test-rectangle",
            "test-interstitial", "test-rewarded", "test-app-open"};
}

} // namespace ads
