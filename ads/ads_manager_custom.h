#pragma once
// The one advert manager of the app: keeps a banner, a main-menu interstitial, a rewarded video
// and an app-open advert loaded or loading, shows them at the fixed points of the flow, and hands
// a watched video's reward to the screen that asked for it. It survives scene loads.

#include "ads/ad_ids.h"
#include "menu/menu_hooks.h"
#include "platform/engine/component.h"
#include "platform/net/ads_client.h"

#include <functional>
#include <memory>

namespace engine {
class App;
class GameObject;
} // namespace engine

namespace ads {

enum class Ad_Periority { High = 0, Med = 1, Low = 2 };
enum class Placeholders { MainMenu = 0, GamePlay = 1 };

/// The app-wide advert manager.
class AdsManagerCustom : public engine::Component {
public:
    /// The manager, or null while none woke.
    static AdsManagerCustom* instance();

    // Scene-set
    ADIDs adidsoriginal = productionAdIds();
    ADIDs adidstest = testAdIds();
    bool isTestMode = false;
    bool isChildDirected = false;
    net::BannerPosition adPosition = net::BannerPosition::Bottom;
    /// Covers the screen while a full-screen advert opens.
    engine::GameObject* adloadingImage = nullptr;

    // Slots
    std::shared_ptr<net::BannerAd> bannerView;
    std::shared_ptr<net::FullScreenAd> interstitial_1_MainMenu;
    std::shared_ptr<net::FullScreenAd> interstitial_2_MainMenu;
    std::shared_ptr<net::FullScreenAd> interstitial_1_GamePlay; ///< never loaded
    std::shared_ptr<net::FullScreenAd> interstitial_2_GamePlay; ///< never loaded
    std::shared_ptr<net::FullScreenAd> rewardedAd_high;
    std::shared_ptr<net::FullScreenAd> openAdd;

    /// An app-open advert older than this is not shown.
    static constexpr double APPOPEN_TIMEOUT = 4 * 3600.0;
    /// App time (seconds) when the held app-open advert gets too old.
    double appOpenExpireTime = 0;
    /// 1 while the game's own full-screen advert is up: the return to the app shows no app-open.
    int appOpenAdCounter = 0;
    bool ShouldShowBannerAfterAppOpen = false;

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    /// Starts the network, applies the child-directed setting, and loads everything 5 s later.
    void init_();
    void LoadAllAds();

    void RequestBanner();
    void ShowBanner();
    void HideBanner();

    void LoadInterstitialBro();
    void LoadAdmobInterstitial(Placeholders placeholder, Ad_Periority priority);
    void ShowAdmobInterstitial(Placeholders placeholder);

    void LoadRewardedBro();
    void CreateAndLoad_High_RewardedAd();
    bool IsRewardedAvaialable() const;
    /// Plays the held video: `callback` runs once when its reward is earned; `onNoReward` runs
    /// instead when it closes early, fails to show, or there was none ready (one is loaded then).
    void ShowRewardedAdmobPriority(std::function<void()> callback,
                                   std::function<void()> onNoReward = {});

    void RequestAndLoadAppOpenAd();
    bool IsAppOpenAdAvailable() const;
    void ShowAppOpenAd();

    bool CheckInternetAvailable() const;
    void ThingToShow();

    /// The match screen asks for its interstitial: counted, shown on every second request.
    void OnMatchInterstitialRequest();

private:
    net::AdsClient* client() const;
    const ADIDs& bannerUnits() const { return isTestMode ? adidstest : adidsoriginal; }
    /// Interstitials and videos: the test id is copied into the production set first.
    const ADIDs& fullScreenUnits();
    void setLoadingCover(bool shown);
    void openedOwnAdvert();
    std::shared_ptr<net::FullScreenAd>* slot(Placeholders placeholder, Ad_Periority priority);

    std::function<void()> successCallBack;
    /// The video on screen, out of its slot: a load of the slot meanwhile must not destroy it
    /// and the reward it owes.
    std::shared_ptr<net::FullScreenAd> rewardedOnScreen_;
    /// The shown video's "ended without a reward" answer; dropped once the reward is paid.
    std::function<void()> noRewardCallBack;
    /// Ends the shown video without a reward: forgets the reward and answers the screen.
    void endedWithoutReward();
    /// Which load of a slot is the newest: an older one that answers late is dropped.
    bool bannerWanted_ = false; ///< the last word of ShowBanner and HideBanner
    int interstitialLoads_ = 0, rewardedLoads_ = 0, appOpenLoads_ = 0;
    /// Answers of loads still under way check it: they may come after the manager is gone.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

/// The main menu's advert steps (it counts the arrivals itself), on the manager the App holds.
class MenuAdverts final : public MainMenuAdverts {
public:
    explicit MenuAdverts(engine::App& app) : app_(app) {}
    void hideBanner() override;
    void showBanner() override;
    void loadMenuAdverts() override;
    void showMenuInterstitial() override;
    void showBannerAfterAppOpen() override;
    void showAppOpenAd() override;

private:
    AdsManagerCustom* manager() const;
    engine::App& app_;
};

/// The match screen's interstitial request: counted, and shown on every second one when there is
/// a manager.
void OnMatchInterstitialRequest(engine::App& app);

} // namespace ads
