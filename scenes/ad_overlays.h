#pragma once
// The adverts on screen: a banner strip, a full-screen interstitial whose close button comes
// after a delay, a rewarded video that counts down and pays only at its end, and an app-open
// card. They live on a persistent object above every scene.

#include "platform/engine/component.h"
#include "platform/net/ads_client.h"

#include <string>

namespace engine {
class App;
class GameObject;
class Text;
} // namespace engine

namespace scenes {

/// Draws what the advertising client presents and reports the person's taps back.
class AdOverlay : public engine::Component, public net::AdPresenter {
public:
    void presentFullScreen(const net::AdCreative& ad, net::AdViewer viewer) override;
    void showBanner(const net::AdCreative& ad, net::BannerPosition position,
                    std::function<void()> clicked) override;
    void hideBanner() override;

    void Update() override;
    void OnDestroy() override;

    /// Taps of the close button: ends the advert (a video before its end pays nothing).
    void Close();
    /// A tap on the banner strip: counted, and its page opened.
    void TapBanner();
    bool fullScreenShown() const;

    // Built by installAdverts
    engine::GameObject* banner = nullptr;
    engine::GameObject* fullScreen = nullptr;
    engine::GameObject* appOpenCard = nullptr;
    engine::GameObject* loadingCover = nullptr;

private:
    void fillTexts(engine::GameObject* root, const net::AdCreative& ad, const std::string& picture);
    void finishVideo();
    /// Opens an advert's page in the system browser, web addresses only.
    void openTarget(const std::string& target);

    net::AdViewer viewer_;
    net::AdCreative shown_;
    std::function<void()> bannerClicked_;
    std::string bannerTarget_;
    double onScreenSeconds_ = 0; ///< how long the advert has run in front of the player
    bool earned_ = false;
    bool holding_ = false;
};

/// Deployment settings of the adverts.
struct AdvertSettings {
    bool testUnits = false;     ///< ask for the test units (kept out of the real counts)
    bool childDirected = false; ///< every request says the player is a child
};

/// The advert manager and its overlay on a persistent object, the manager's rewarded videos as
/// the rewards' video player, and the overlay as the advertising client's presenter (when the
/// device has one, which also starts it). Returns the overlay.
AdOverlay* installAdverts(engine::App& app, const AdvertSettings& settings = {});

/// Preview names for --open: one of each overlay, filled by the server's house ads.
inline constexpr const char* kAdPreviews[] = {"ad-banner", "ad-interstitial", "ad-rewarded",
                                              "ad-app-open"};
/// Loads the menu and shows that advert as soon as the network filled it.
void openAdPreview(engine::App& app, const std::string& name);

} // namespace scenes
