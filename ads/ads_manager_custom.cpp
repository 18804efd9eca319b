/*
 * Turns requests from the screens into calls on the advert network client, and skips the loads
 * where there is no client. init_() starts the network and schedules the first loads; after that,
 * a closed interstitial, video or app-open advert sees to its own successor. Each full-screen load
 * takes a number from its slot's counter, and its answer fills the slot only if the manager still
 * lives and the number is still the newest. Showing an interstitial or a video sets
 * appOpenAdCounter and raises the loading cover, and OnApplicationPause clears both when the app
 * comes back. MenuAdverts looks the manager up on each call.
 */
#include "ads/ads_manager_custom.h"

#include "menu/prefs_keys.h"
#include "platform/engine/app.h"

#include <string>
#include <utility>

namespace ads {
namespace {

void logLine(engine::App& app, const std::string& text) {
    app.console().write(engine::LogLevel::Info, "ads: " + text);
}

} // namespace

// Null both when no App is current and when the current App holds no manager, so callers have one
// check to make.
AdsManagerCustom* AdsManagerCustom::instance() {
    engine::App* app = engine::App::currentOrNull();
    return app != nullptr ? app->instance<AdsManagerCustom>() : nullptr;
}

void AdsManagerCustom::Awake() {
    // A second manager, such as one from a reloaded scene, removes its own object and returns
    // before registering, so the slots and callbacks of the first stay in use.
    if (instance() != nullptr && instance() != this) {
        app().destroy(gameObject()); // the manager that woke first stays
        return;
    }
    app().setInstance(this);
    app().DontDestroyOnLoad(gameObject());
}

void AdsManagerCustom::OnDestroy() {
    // A duplicate destroyed by Awake gets here too; the check keeps it from clearing the
    // registration of the manager that stays.
    if (instance() == this) {
        app().setInstance<AdsManagerCustom>(nullptr);
    }
    // Slots are visited by address because any of them may be empty. The video on screen is listed
    // as well, since ShowRewardedAdmobPriority has moved it out of its slot.
    for (auto* ad : {&interstitial_1_MainMenu, &interstitial_2_MainMenu, &interstitial_1_GamePlay,
                     &interstitial_2_GamePlay, &rewardedAd_high, &rewardedOnScreen_, &openAdd}) {
        if (*ad) {
            (*ad)->destroy();
        }
    }
    if (bannerView) {
        bannerView->destroy();
    }
}

net::AdsClient* AdsManagerCustom::client() const {
    return app().service<net::AdsClient>();
}

void AdsManagerCustom::init_() {
    net::AdsClient* ads = client();
    if (ads == nullptr) {
        logLine(app(), "no advert network on this device");
        return;
    }
    // The callbacks here and in RequestBanner capture the App and not the manager, so they need no
    // check that the manager is still alive.
    engine::App* device = &app();
    ads->initialize([device](const net::InitializationStatus& status) {
        for (const auto& [name, adapter] : status) {
            logLine(*device, "adapter " + name + (adapter.ready ? " ready: " : " not ready: ") +
                                 adapter.description);
        }
    });
    // Applied before the first load, which comes only with the delayed LoadAllAds below; an advert
    // requested earlier would go out without the setting.
    if (isChildDirected) {
        net::RequestConfiguration configuration;
        configuration.childDirected = true;
        ads->setRequestConfiguration(configuration);
    }
    Invoke("LoadAllAds", 5, [this] { LoadAllAds(); });
}

void AdsManagerCustom::LoadAllAds() {
    RequestBanner();
    LoadAdmobInterstitial(Placeholders::MainMenu, Ad_Periority::High);
    // The menu may have loaded one already: a ready video is kept, not thrown away.
    LoadRewardedBro();
    RequestAndLoadAppOpenAd();
}

// Replaces only the interstitial and rewarded ids. Banner and app-open ids go through
// bannerUnits(), which picks a set without changing either. Call this for each load and don't read
// adidsoriginal directly, or test mode is missed.
const ADIDs& AdsManagerCustom::fullScreenUnits() {
    if (isTestMode) {
        adidsoriginal.inter_High_MainMenu = adidstest.inter_High_MainMenu;
        adidsoriginal.rewardedId_High = adidstest.rewardedId_High;
    }
    return adidsoriginal;
}

// Banner

void AdsManagerCustom::RequestBanner() {
    net::AdsClient* ads = client();
    if (ads == nullptr) {
        return;
    }
    // A banner already held is destroyed before its replacement is created, so two are not kept on
    // screen together.
    if (bannerView) {
        bannerView->destroy();
    }
    bannerView = ads->createBanner(bannerUnits().bannerId, adPosition);
    // Only a screen that asked for the banner gets it: a banner loaded at start-up would
    // otherwise cover the bottom of whatever screen is up by then.
    if (!bannerWanted_) {
        bannerView->hide();
    }
    // The failure handler is attached before load(), so that an answer arriving at once is still
    // logged.
    engine::App* device = &app();
    bannerView->events.onFailedToLoad = [device](const net::AdError& error) {
        logLine(*device, "banner failed to load: " + error.message);
    };
    bannerView->load();
}

void AdsManagerCustom::ShowBanner() {
    // Set before RequestBanner(), which hides a new banner while the flag is false. With no client
    // the flag still stays set, so a banner created later comes up visible.
    bannerWanted_ = true;
    if (!bannerView) {
        RequestBanner();
    }
    if (bannerView) {
        bannerView->show();
    }
}

void AdsManagerCustom::HideBanner() {
    // Remembered even with no banner held, so that one requested later starts hidden.
    bannerWanted_ = false;
    if (bannerView) {
        bannerView->hide();
    }
}

// Interstitials

std::shared_ptr<net::FullScreenAd>* AdsManagerCustom::slot(Placeholders placeholder,
                                                           Ad_Periority priority) {
    // Everything but High falls to the second slot, and everything but MainMenu falls to the
    // GamePlay pair. The returned address is never null, but the pointer it leads to may be empty.
    const bool high = priority == Ad_Periority::High;
    if (placeholder == Placeholders::MainMenu) {
        return high ? &interstitial_1_MainMenu : &interstitial_2_MainMenu;
    }
    return high ? &interstitial_1_GamePlay : &interstitial_2_GamePlay;
}

void AdsManagerCustom::LoadInterstitialBro() {
    // Keeps an interstitial that can still be shown; calling LoadAdmobInterstitial directly would
    // destroy it and start over.
    if (!interstitial_1_MainMenu || !interstitial_1_MainMenu->canShow()) {
        LoadAdmobInterstitial(Placeholders::MainMenu, Ad_Periority::High);
    }
}

void AdsManagerCustom::LoadAdmobInterstitial(Placeholders placeholder, Ad_Periority priority) {
    // Only the main menu's first slot is ever filled; the others stay empty.
    if (placeholder != Placeholders::MainMenu || priority != Ad_Periority::High) {
        return;
    }
    net::AdsClient* ads = client();
    if (ads == nullptr) {
        return;
    }
    // The slot is emptied before the request, so nothing can be shown from it until the new answer
    // arrives, and it stays empty if the load fails.
    if (interstitial_1_MainMenu) {
        interstitial_1_MainMenu->destroy();
        interstitial_1_MainMenu.reset();
    }
    // Numbers this load. If load 1 is still under way when load 2 starts, the counter stands at 2:
    // answer 1 finds 1 != 2 and destroys its advert, and answer 2 fills the slot.
    const int load = ++interstitialLoads_;
    engine::App* device = &app();
    ads->loadInterstitial(
        fullScreenUnits().inter_High_MainMenu,
        [this, alive = std::weak_ptr<int>(life_), device,
         load](std::shared_ptr<net::FullScreenAd> ad, const net::AdError& error) {
            // Must come before any use of `this`: life_ goes away with the manager, and the weak
            // pointer tells so without touching the manager's memory.
            if (alive.expired()) {
                return;
            }
            // A missing advert means the load failed. It is logged even for an outdated load, and
            // no retry starts here; the next load request has to come from a caller.
            if (!ad) {
                logLine(*device, "interstitial failed to load: " + error.message);
                return;
            }
            if (load != interstitialLoads_) {
                ad->destroy();
                return;
            }
            ad->events.onClosed = [this] {
                setLoadingCover(false);
                // Goes through all four slots, but LoadAdmobInterstitial turns down three of the
                // combinations, so at most one load starts.
                for (const auto placeholder : {Placeholders::MainMenu, Placeholders::GamePlay}) {
                    for (const auto priority : {Ad_Periority::High, Ad_Periority::Med}) {
                        const auto* held = slot(placeholder, priority);
                        if (!*held || !(*held)->canShow()) {
                            LoadAdmobInterstitial(placeholder, priority);
                        }
                    }
                }
            };
            ad->events.onFailedToShow = [this, device](const net::AdError& e) {
                setLoadingCover(false);
                logLine(*device, "interstitial failed to show: " + e.message);
            };
            interstitial_1_MainMenu = std::move(ad);
        });
}

void AdsManagerCustom::ShowAdmobInterstitial(Placeholders placeholder) {
    if (!CheckInternetAvailable()) {
        return;
    }
    // A value outside the two placeholders shows nothing and only asks for fresh loads. This
    // branch doesn't check canShow(), so a ready menu interstitial is replaced too.
    if (placeholder != Placeholders::MainMenu && placeholder != Placeholders::GamePlay) {
        for (const auto p : {Placeholders::MainMenu, Placeholders::GamePlay}) {
            for (const auto priority : {Ad_Periority::High, Ad_Periority::Med}) {
                LoadAdmobInterstitial(p, priority);
            }
        }
        return;
    }
    // A copy of the slot's pointer keeps the advert alive through show(), even if the slot is
    // emptied meanwhile.
    std::shared_ptr<net::FullScreenAd> ad;
    for (const auto priority : {Ad_Periority::High, Ad_Periority::Med}) {
        const auto* held = slot(placeholder, priority);
        if (*held && (*held)->canShow()) {
            ad = *held;
            break;
        }
    }
    // Leaves before the cover and the counter are touched, since with no advert there would be no
    // closing to undo them.
    if (!ad) {
        return;
    }
    // Must precede show(): the return from the advert has to find the counter already set, or
    // OnApplicationPause would put an app-open advert on top.
    openedOwnAdvert();
    ad->show();
}

// Rewarded video

void AdsManagerCustom::LoadRewardedBro() {
    if (!IsRewardedAvaialable()) {
        CreateAndLoad_High_RewardedAd();
    }
}

void AdsManagerCustom::CreateAndLoad_High_RewardedAd() {
    net::AdsClient* ads = client();
    if (ads == nullptr) {
        return;
    }
    if (rewardedAd_high) {
        rewardedAd_high->destroy();
        rewardedAd_high.reset();
    }
    // Counts separately from the interstitials, so a load in one slot doesn't outdate a load in
    // another.
    const int load = ++rewardedLoads_;
    engine::App* device = &app();
    ads->loadRewarded(fullScreenUnits().rewardedId_High,
                      [this, alive = std::weak_ptr<int>(life_), device,
                       load](std::shared_ptr<net::FullScreenAd> ad, const net::AdError& error) {
                          if (alive.expired()) {
                              return;
                          }
                          if (!ad) {
                              logLine(*device, "rewarded video failed to load: " + error.message);
                              return;
                          }
                          if (load != rewardedLoads_) {
                              ad->destroy();
                              return;
                          }
                          ad->events.onClosed = [this] {
                              rewardedOnScreen_.reset();
                              setLoadingCover(false);
                              endedWithoutReward(); // a no-op once the reward was paid
                              // Showing the video emptied the slot, so this normally fetches the
                              // next one; a video loaded in the meantime is kept.
                              if (!IsRewardedAvaialable()) {
                                  CreateAndLoad_High_RewardedAd();
                              }
                          };
                          ad->events.onFailedToShow = [this, device](const net::AdError& e) {
                              rewardedOnScreen_.reset();
                              setLoadingCover(false);
                              logLine(*device, "rewarded video failed to show: " + e.message);
                              endedWithoutReward();
                          };
                          rewardedAd_high = std::move(ad);
                      });
}

bool AdsManagerCustom::IsRewardedAvaialable() const {
    return rewardedAd_high && rewardedAd_high->canShow();
}

void AdsManagerCustom::ShowRewardedAdmobPriority(std::function<void()> callback,
                                                 std::function<void()> onNoReward) {
    // With nothing ready the caller is answered right away, not when the new load finishes.
    // Callbacks of a video still on screen are left alone on this path.
    if (!IsRewardedAvaialable()) {
        CreateAndLoad_High_RewardedAd();
        if (onNoReward) {
            onNoReward();
        }
        return;
    }
    // A show still waiting for its answer is over: this one replaces it.
    endedWithoutReward();
    // Both callbacks are stored before show(), so a reward or a failure reported at once finds
    // them.
    successCallBack = std::move(callback);
    noRewardCallBack = std::move(onNoReward);
    openedOwnAdvert();
    rewardedOnScreen_ = std::exchange(rewardedAd_high, nullptr);
    rewardedOnScreen_->show([this](const net::AdReward& /*reward*/) {
        // The no-reward answer is dropped first, so the closing that follows cannot also report a
        // loss. The reward callback is taken out before it runs: it runs at most once, and it may
        // start another show without that show's callback being cleared.
        noRewardCallBack = nullptr;
        if (auto pay = std::exchange(successCallBack, nullptr)) {
            pay();
        }
    });
}

void AdsManagerCustom::endedWithoutReward() {
    successCallBack = nullptr;
    // Moved out before the call for the same reason: the screen's answer may start a new show,
    // whose callbacks must survive. Null callbacks are simply skipped.
    if (auto answer = std::exchange(noRewardCallBack, nullptr)) {
        answer();
    }
}

// App-open advert

void AdsManagerCustom::RequestAndLoadAppOpenAd() {
    net::AdsClient* ads = client();
    if (ads == nullptr) {
        return;
    }
    // The held advert is dropped even if it could still be shown, so each call restarts the age
    // limit with a fresh advert.
    if (openAdd) {
        openAdd->destroy();
        openAdd.reset();
    }
    const int load = ++appOpenLoads_;
    engine::App* device = &app();
    ads->loadAppOpen(bannerUnits().appOpenId,
                     [this, alive = std::weak_ptr<int>(life_), device,
                      load](std::shared_ptr<net::FullScreenAd> ad, const net::AdError& error) {
                         if (alive.expired()) {
                             return;
                         }
                         if (!ad) {
                             logLine(*device, "app-open advert failed to load: " + error.message);
                             return;
                         }
                         if (load != appOpenLoads_) {
                             ad->destroy();
                             return;
                         }
                         // Age counts from the answer, not from the request. An advert that
                         // arrives at 100 s of app time expires at 100 + 14400 = 14500 s.
                         appOpenExpireTime = device->preciseTime() + APPOPEN_TIMEOUT;
                         ad->events.onClosed = [this] { RequestAndLoadAppOpenAd(); };
                         ad->events.onFailedToShow = [device](const net::AdError& e) {
                             logLine(*device, "app-open advert failed to show: " + e.message);
                         };
                         openAdd = std::move(ad);
                     });
}

bool AdsManagerCustom::IsAppOpenAdAvailable() const {
    // At exactly the expiry time the advert already counts as too old.
    return openAdd && openAdd->canShow() && app().preciseTime() < appOpenExpireTime;
}

void AdsManagerCustom::ShowAppOpenAd() {
    // Does nothing when no advert is available; it starts no load. Unlike the other full-screen
    // adverts it raises no cover and leaves appOpenAdCounter alone.
    if (IsAppOpenAdAvailable()) {
        openAdd->show();
    }
}

// Flow

bool AdsManagerCustom::CheckInternetAvailable() const {
    // Asks only whether the device has a network, not whether the advert servers answer.
    return app().device().reachability() != engine::NetworkReachability::NotReachable;
}

void AdsManagerCustom::setLoadingCover(bool shown) {
    if (adloadingImage != nullptr) {
        adloadingImage->SetActive(shown);
    }
}

void AdsManagerCustom::openedOwnAdvert() {
    // The counter goes no higher than 1, so a single return to the app clears it however many
    // adverts were opened.
    if (appOpenAdCounter == 0) {
        appOpenAdCounter = 1;
    }
    setLoadingCover(true);
}

void AdsManagerCustom::OnApplicationPause(bool paused) {
    // Only the return to the app matters; going to the background changes nothing.
    if (paused) {
        return;
    }
    setLoadingCover(false);
    if (appOpenAdCounter != 0) {
        // Back from the game's own advert: no app-open advert on top of it.
        appOpenAdCounter = 0;
    } else {
        HideBanner();
        ShowAppOpenAd();
    }
    // Comes a second after either branch. The banner hidden above returns only if
    // ShouldShowBannerAfterAppOpen is set by then.
    Invoke("ThingToShow", 1, [this] { ThingToShow(); });
}

void AdsManagerCustom::ThingToShow() {
    if (ShouldShowBannerAfterAppOpen) {
        ShowBanner();
        // Cleared after one use, so each later return needs a new request.
        ShouldShowBannerAfterAppOpen = false;
    }
}

void AdsManagerCustom::OnMatchInterstitialRequest() {
    engine::Settings& settings = app().settings();
    // The count lives in the settings, not in the manager. A stored 3 becomes 4 and shows the
    // interstitial, and the next request makes it 5 and shows nothing. A request counts even when
    // no advert is ready.
    const int count = prefs::read(settings, prefs::kCountForOnPause) + 1;
    prefs::write(settings, prefs::kCountForOnPause, count);
    if (count % 2 == 0) {
        ShowAdmobInterstitial(Placeholders::MainMenu);
    }
}

AdsManagerCustom* MenuAdverts::manager() const {
    return app_.instance<AdsManagerCustom>();
}

void MenuAdverts::hideBanner() {
    if (AdsManagerCustom* m = manager()) {
        m->HideBanner();
    }
}

void MenuAdverts::showBanner() {
    if (AdsManagerCustom* m = manager()) {
        m->ShowBanner();
    }
}

void MenuAdverts::loadMenuAdverts() {
    if (AdsManagerCustom* m = manager()) {
        // The first two calls keep adverts that are ready, while the app-open advert is always
        // fetched anew.
        m->LoadInterstitialBro();
        m->LoadRewardedBro();
        m->RequestAndLoadAppOpenAd();
    }
}

void MenuAdverts::showMenuInterstitial() {
    if (AdsManagerCustom* m = manager()) {
        // Cancels an earlier request first, so that coming back from this interstitial doesn't
        // bring up the banner through ThingToShow.
        m->ShouldShowBannerAfterAppOpen = false;
        m->ShowAdmobInterstitial(Placeholders::MainMenu);
    }
}

void MenuAdverts::showBannerAfterAppOpen() {
    if (AdsManagerCustom* m = manager()) {
        m->ShouldShowBannerAfterAppOpen = true;
    }
}

void MenuAdverts::showAppOpenAd() {
    if (AdsManagerCustom* m = manager()) {
        m->ShowAppOpenAd();
    }
}

void OnMatchInterstitialRequest(engine::App& app) {
    if (AdsManagerCustom* manager = app.instance<AdsManagerCustom>()) {
        manager->OnMatchInterstitialRequest();
        return;
    }
    // Without a manager the request is still counted, so the every-second rhythm carries on from
    // the same number once a manager exists.
    engine::Settings& settings = app.settings();
    prefs::write(settings, prefs::kCountForOnPause,
                 prefs::read(settings, prefs::kCountForOnPause) + 1);
}

} // namespace ads
