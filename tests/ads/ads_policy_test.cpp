// The advert placement on a real device: the manager, the overlays and the advertising client
// against the server's house ads on the in-memory network, all on the virtual clock.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "ads/ads_manager_custom.h"
#include "ads/show_ads.h"
#include "menu/prefs_keys.h"
#include "platform/engine/app.h"
#include "platform/engine/headless/headless_device.h"
#include "platform/engine/ui/button.h"
#include "platform/net/ads_bindings.h"
#include "rewards/my_card_picker_bro.h"
#include "rewards/rewarded_video.h"
#include "scenes/ad_overlays.h"
#include "scenes/scenes.h"
#include "server/core/log.h"
#include "server/services.h"
#include "server/transport/memory_transport.h"
#include "tests/support/memory_config.h"

namespace {

using namespace std::chrono_literals;

// A game and its advert server in one process, joined by an in-memory network. The constructor
// wires the client, the scenes, the overlay and the manager, then lets the start-up load finish,
// so a test begins with adverts ready unless its options or address prevent it. Members are
// destroyed in reverse order, so the network outlives the server and the app.
struct AdDevice {
    explicit AdDevice(server::ads::AdsOptions options = {.seed = 3},
                      const char* address = "marbolt-server")
        : options(std::move(options)) {
        server::log::setLevel(server::log::Level::Off);
        client = net::makeMemoryAdsClient(network, address, {10ms}, {10ms});
        app.setService<net::AdsClient>(client);
        // The lambda holds its own shared pointer, so the client lives as long as the app may
        // still call it.
        app.addFrameService([c = client] { c->service(); });
        scenes::registerAll(app);
        overlay = scenes::installAdverts(app);
        manager = app.instance<ads::AdsManagerCustom>();
        run(6); // the manager loads everything 5 s after it starts
    }
    // Advances both clocks in equal steps of 20 ms, so replies travel while the game runs; run(1)
    // makes about fifty steps. Calling app.step() alone moves the game but not the network.
    void run(double seconds) {
        for (double t = 0; t < seconds; t += 0.02) {
            app.step(0.02f);
            network.advance(20ms);
        }
    }
    int counter(const prefs::IntKey& key) { return prefs::read(app.settings(), key); }

    // Has to stay above memoryServer, whose initializer reads it: members are built in the order
    // of declaration.
    server::ads::AdsOptions options;
    net::MemoryNetwork network{11};
    // Answers under this one name, which is also the constructor's default address; a device given
    // another address finds no server.
    server::MemoryServer memoryServer{
        network, "marbolt-server", server::Config{}, server::randomKey(),
        server::standardServices(server::backend::BackendOptions{}, options)};
    engine::App app{memoryConfig("ads", 5)};
    engine::App::Scope scope{app};
    std::shared_ptr<net::HttpAdsClient> client;
    scenes::AdOverlay* overlay = nullptr;
    ads::AdsManagerCustom* manager = nullptr;
};

// Both counters are driven by the same five rounds. The advert appears on the second and fourth,
// when the count is even, while the count itself rises on each round and ends at 5.
TEST(AdsPolicy, InterstitialsComeOnEverySecondMenuArrivalAndMatchRequest) {
    struct Case {
        const char* name;
        void (*call)(engine::App&);
        const prefs::IntKey* counter;
    };
    const Case cases[] = {
        {"menu arrivals", [](engine::App& app) { app.scenes().LoadScene(scenes::kMenuScene); },
         &prefs::kCountForInterstitial},
        {"match requests", ads::OnMatchInterstitialRequest, &prefs::kCountForOnPause},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdDevice device;
        std::vector<bool> shown;
        for (int i = 0; i < 5; ++i) {
            c.call(device.app);
            device.run(0.1);
            shown.push_back(device.overlay->fullScreenShown());
            device.overlay->Close();
            device.run(1); // the closed advert's slot loads again
        }
        EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true, false}));
        EXPECT_EQ(device.counter(*c.counter), 5);
        EXPECT_FALSE(device.manager->interstitial_1_GamePlay) << "the match slots stay empty";
    }
}

// Leaves and returns to the game with setPaused(true) and setPaused(false). The app-open card is
// expected only when the advert is still fresh and the game was not just covered by its own
// interstitial.
TEST(AdsPolicy, AppOpenAdvertsOnReturnToTheApp) {
    struct Case {
        const char* name;
        bool ownAdvertFirst; ///< the game's interstitial was up when the app was left
        double ageSeconds;   ///< how old the app-open advert is at the return
        bool shown;
    };
    const Case cases[] = {
        {"plain return", false, 10, true},
        {"back from the game's own interstitial", true, 10, false},
        {"advert older than four hours", false, 4 * 3600 + 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdDevice device;
        ASSERT_TRUE(device.manager->IsAppOpenAdAvailable());
        if (c.ownAdvertFirst) {
            device.manager->ShowAdmobInterstitial(ads::Placeholders::MainMenu);
            ASSERT_TRUE(device.overlay->fullScreenShown());
            device.overlay->Close();
            device.run(0.1);
        }
        // One large step ages the advert at once; the third case makes it 4 * 3600 + 5 = 14405
        // seconds, five past the limit of four hours. The network clock stands still meanwhile.
        device.app.step(static_cast<float>(c.ageSeconds));
        device.app.setPaused(true);
        device.app.setPaused(false);
        device.run(0.1);
        EXPECT_EQ(device.overlay->appOpenCard->activeSelf(), c.shown);
        // The interstitial excuses one return only: leaving again with nothing shown in between
        // brings the card.
        if (c.ownAdvertFirst) {
            device.app.setPaused(true); // the next return shows one again
            device.app.setPaused(false);
            device.run(0.1);
            EXPECT_TRUE(device.overlay->appOpenCard->activeSelf());
        }
    }
}

TEST(AdsPolicy, ARewardedVideoPaysOnlyWhenItRanToTheEnd) {
    for (const bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "watched" : "closed early");
        AdDevice device;
        rewards::RewardedVideo& video = rewards::RewardedVideo::of(device.app);
        ASSERT_TRUE(video.IsRewardedReady());
        int paid = 0;
        int unpaid = 0;
        video.ShowRewardedPriority([&paid] { ++paid; }, [&unpaid] { ++unpaid; });
        ASSERT_TRUE(device.overlay->fullScreenShown());
        device.run(7);
        device.app.setPaused(true); // the player leaves the game: the video stops with it
        device.run(30);
        device.app.setPaused(false);
        EXPECT_FALSE(device.overlay->appOpenCard->activeSelf())
            << "back from the game's own advert: no app-open card";
        device.run(watched ? 8.2 : 7.5);
        device.overlay->Close();
        device.run(1);
        EXPECT_EQ(paid, watched ? 1 : 0);
        EXPECT_EQ(unpaid, watched ? 0 : 1) << "every show ends in exactly one answer";
        EXPECT_TRUE(video.IsRewardedReady()) << "a closed video is followed by a new one";
    }
}

// The start-up load comes 5 s after launch; a player quick to the shop is already watching.
TEST(AdsPolicy, ALoadOfTheRewardedSlotWhileItsVideoPlaysKeepsTheReward) {
    // Starts another load one second into the video. If that load replaced the advert on screen,
    // its reward callback could be lost, so the test wants exactly one payment and a fresh video
    // afterwards.
    struct Case {
        const char* name;
        void (*reload)(ads::AdsManagerCustom&);
    };
    const Case cases[] = {
        {"start-up load", [](ads::AdsManagerCustom& m) { m.LoadAllAds(); }},
        {"a reward screen asks for videos", [](ads::AdsManagerCustom& m) { m.LoadRewardedBro(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdDevice device;
        int paid = 0;
        int unpaid = 0;
        device.manager->ShowRewardedAdmobPriority([&paid] { ++paid; }, [&unpaid] { ++unpaid; });
        ASSERT_TRUE(device.overlay->fullScreenShown());
        device.run(1);
        c.reload(*device.manager);
        // With the second before the reload this makes 16, past the end of the countdown.
        device.run(15); // the video runs 15 s
        device.overlay->Close();
        device.run(1);
        EXPECT_EQ(paid, 1);
        EXPECT_EQ(unpaid, 0);
        EXPECT_TRUE(device.manager->IsRewardedAvaialable()) << "the next video is ready";
    }
}

TEST(AdsPolicy, TheStartUpLoadKeepsAVideoThatIsAlreadyReady) {
    AdDevice device;
    // Holding the first advert keeps its address in use, so the comparison at the end cannot match
    // a new object by chance.
    const std::shared_ptr<net::FullScreenAd> ready = device.manager->rewardedAd_high;
    ASSERT_TRUE(device.manager->IsRewardedAvaialable());
    device.manager->LoadAllAds();
    EXPECT_TRUE(device.manager->IsRewardedAvaialable()) << "a player tapping now gets a video";
    EXPECT_EQ(device.manager->rewardedAd_high, ready);
}

// Goes through four ways to have nothing to show: no advert to hand out, failing answers, an
// address nobody serves, and a device that reports itself offline. Asking the manager for a video
// then has to answer as unpaid, and no full screen may appear.
TEST(AdsPolicy, NothingIsReadyWithoutNetworkOrFill) {
    struct Case {
        const char* name = "";
        server::ads::AdsOptions options;
        const char* address = "";
        bool reachable = true;
    };
    const Case cases[] = {
        {"no fill", {.fillRate = 0, .seed = 3}, "marbolt-server", true},
        {"server errors", {.failureRate = 1, .seed = 3}, "marbolt-server", true},
        {"no server", {.seed = 3}, "nobody", true},
        {"device offline", {.seed = 3}, "marbolt-server", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdDevice device(c.options, c.address);
        // Set only after the constructor has run its loads, so the offline case may hold loaded
        // adverts; IsRewardedReady() still has to refuse.
        device.app.headlessDevice()->networkReachability =
            c.reachable ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                        : engine::NetworkReachability::NotReachable;
        rewards::RewardedVideo& video = rewards::RewardedVideo::of(device.app);
        EXPECT_FALSE(video.IsRewardedReady());
        int paid = 0;
        int unpaid = 0;
        if (c.reachable) {
            // Asked with none loaded, the manager starts a load and pays nothing.
            device.manager->ShowRewardedAdmobPriority([&paid] { ++paid; }, [&unpaid] { ++unpaid; });
        } else if (video.IsRewardedReady()) { // the reward screens' own check
            video.ShowRewardedPriority([&paid] { ++paid; }, [&unpaid] { ++unpaid; });
        }
        device.manager->ShowAdmobInterstitial(ads::Placeholders::MainMenu);
        device.run(20);
        EXPECT_EQ(paid, 0);
        EXPECT_EQ(unpaid, c.reachable ? 1 : 0) << "a show with no video still answers";
        EXPECT_FALSE(device.overlay->fullScreenShown());
        if (c.reachable) { // the device's reachability is its own: the banner still loads
            EXPECT_FALSE(device.overlay->banner->activeSelf());
        }
    }
}

} // namespace

namespace {

// Follows the banner from loaded but hidden, to shown by a screen with ShowAds, to hidden again,
// and then through an app-open card that was asked to bring it back.
TEST(AdsPolicy, TheBannerShowsOnlyOnScreensThatCarryItAndReturnsAfterTheAppOpenCard) {
    AdDevice device;
    ASSERT_TRUE(device.manager->bannerView && device.manager->bannerView->loaded());
    EXPECT_FALSE(device.overlay->banner->activeSelf()) << "loaded at start-up, shown by nobody";

    engine::GameObject* shop = device.app.createObject("ShopScreen");
    shop->addComponent<ads::ShowAds>();
    device.run(0.1);
    EXPECT_TRUE(device.overlay->banner->activeSelf());
    // No run() follows: the banner has to go within this call, not on a later frame.
    shop->SetActive(false);
    EXPECT_FALSE(device.overlay->banner->activeSelf());

    // A screen that wants the banner back after the card (the shop's tabs, the settings).
    device.manager->ShouldShowBannerAfterAppOpen = true;
    // The checks sit on either side of one second: 0.5 s after the return the banner is still
    // hidden, at 1.1 s it is back. The request is used up by then, so a later card needs a new
    // one.
    device.app.setPaused(true);
    device.app.setPaused(false);
    device.run(0.5);
    EXPECT_TRUE(device.overlay->appOpenCard->activeSelf());
    EXPECT_FALSE(device.overlay->banner->activeSelf()) << "a second passes first";
    device.run(0.6);
    EXPECT_TRUE(device.overlay->banner->activeSelf());
    EXPECT_FALSE(device.manager->ShouldShowBannerAfterAppOpen);
    device.overlay->Close();
    device.run(1);
    EXPECT_TRUE(device.manager->IsAppOpenAdAvailable()) << "a closed card is replaced at once";
}

TEST(AdsPolicy, TheShopAndTheSettingsCarryTheBannerAndWantItBackAfterTheCard) {
    for (const char* window : {"Shop", "Settings"}) {
        SCOPED_TRACE(window);
        AdDevice device;
        device.app.scenes().LoadScene(scenes::kMenuScene);
        device.run(0.5);
        device.overlay->Close(); // a first arrival shows no interstitial; nothing else is up
        EXPECT_FALSE(device.overlay->banner->activeSelf()) << "the menu itself hides it";
        // Cleared here so that the true expected below can only come from opening the window.
        device.manager->ShouldShowBannerAfterAppOpen = false;
        engine::GameObject* screen =
            device.app.sceneRoot().findChild(std::string("Canvas/") + window);
        screen->SetActive(true);
        device.run(0.1);
        EXPECT_TRUE(device.overlay->banner->activeSelf());
        EXPECT_TRUE(device.manager->ShouldShowBannerAfterAppOpen);
        screen->SetActive(false);
        device.run(0.1);
        EXPECT_FALSE(device.overlay->banner->activeSelf());
    }
}

} // namespace

namespace {

/// The pressable button at that path of the overlay, or null while it is hidden.
engine::Button* pressable(scenes::AdOverlay* overlay, const char* path) {
    // Looked up afresh on each call, because the overlay shows and hides its buttons as the advert
    // runs; a missing object, a missing button and a hidden one all give null.
    engine::GameObject* object = overlay->gameObject()->findChild(path);
    auto* button = object != nullptr ? object->getComponent<engine::Button>() : nullptr;
    return button != nullptr && button->isActiveAndEnabled() ? button : nullptr;
}

// The close button is looked for at 4.8 and at 5.2 seconds, so its delay must end between the two.
// Impressions and clicks are read from the server's metrics, which proves the reports crossed the
// network.
TEST(AdsPolicy, TheInterstitialsCloseButtonComesAfterItsDelayAndTapsReachTheServer) {
    AdDevice device;
    device.manager->ShowAdmobInterstitial(ads::Placeholders::MainMenu);
    ASSERT_TRUE(device.overlay->fullScreenShown());
    device.run(4.8);
    EXPECT_EQ(pressable(device.overlay, "AdFullScreen/Close"), nullptr) << "too early to close";
    ASSERT_NE(pressable(device.overlay, "AdFullScreen/Action"), nullptr);
    pressable(device.overlay, "AdFullScreen/Action")->click();
    pressable(device.overlay, "AdFullScreen/Action")->click(); // one click a showing is counted
    device.run(0.4);
    engine::Button* close = pressable(device.overlay, "AdFullScreen/Close");
    ASSERT_NE(close, nullptr);
    close->click();
    device.run(1);
    EXPECT_FALSE(device.overlay->fullScreenShown());
    const std::string metrics = device.memoryServer.server.metrics().render();
    // The line breaks around the text pin the whole line, so a count of 10 or 12 does not pass for
    // 1.
    EXPECT_NE(metrics.find("\nmarbolt_ads_impressions_total{format=\"interstitial\"} 1\n"),
              std::string::npos);
    EXPECT_NE(metrics.find("\nmarbolt_ads_clicks_total{format=\"interstitial\"} 1\n"),
              std::string::npos);
    EXPECT_TRUE(device.manager->interstitial_1_MainMenu &&
                device.manager->interstitial_1_MainMenu->canShow())
        << "the closed interstitial is replaced";
}

// Clicks the interstitial and then the banner with the same configured address. A web address is
// opened as given; the other two cases lead to the server's landing page, and the click is counted
// in all three.
TEST(AdsPolicy, AClickOpensTheAdvertsWebAddressAndIsCountedEitherWay) {
    struct Case {
        const char* clickUrl;
        const char* opens; ///< what the interstitial's button and the banner both open
    };
    const Case cases[] = {
        {"https://promo.example/ludo", "https://promo.example/ludo"},
        // The server never hands out another scheme: its own page of the advert instead.
        {"file:///etc/passwd", "http://marbolt-server/ads/landing/"},
        {"", "http://marbolt-server/ads/landing/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clickUrl);
        AdDevice device({.seed = 3, .clickUrl = c.clickUrl});
        device.manager->ShowAdmobInterstitial(ads::Placeholders::MainMenu);
        ASSERT_TRUE(device.overlay->fullScreenShown());
        device.run(0.1);
        pressable(device.overlay, "AdFullScreen/Action")->click();
        // Brings the interstitial to 5.6 seconds, when its close button is there to press.
        device.run(5.5);
        pressable(device.overlay, "AdFullScreen/Close")->click();
        device.manager->ShowBanner();
        device.run(0.1);
        ASSERT_TRUE(device.overlay->banner->activeSelf());
        device.overlay->TapBanner();
        device.run(1);
        const auto& opened = device.app.headlessDevice()->openedUrls;
        ASSERT_EQ(opened.size(), 2u);
        for (const std::string& url : opened) {
            EXPECT_TRUE(url.starts_with(c.opens)) << url;
        }
        const std::string metrics = device.memoryServer.server.metrics().render();
        for (const char* format : {"interstitial", "banner"}) {
            EXPECT_NE(metrics.find(std::string("\nmarbolt_ads_clicks_total{format=\"") + format +
                                   "\"} 1\n"),
                      std::string::npos)
                << format;
        }
    }
}

} // namespace

namespace {

// Presses the picker's button once with adverts always filled and once never. The first plays the
// video and ends with the cards highlighted; the second raises the panel instead.
TEST(AdsPolicy, TheCardPickerPlaysTheServersVideoOrSaysThereIsNone) {
    struct Case {
        const char* name = "";
        double fillRate = 1;
        bool paid = false;
    };
    const Case cases[] = {{"filled", 1, true}, {"no fill", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdDevice device({.fillRate = c.fillRate, .seed = 3});
        scenes::registerAll(device.app);
        scenes::openMenuWindow(device.app, "cards");
        device.run(0.5);
        auto* picker =
            device.app.findIncludingInactive("CardPicker")->getComponent<MyCardPickerBro>();
        ASSERT_NE(picker, nullptr);
        picker->SpinButtonClicked();
        device.run(0.2);
        EXPECT_EQ(device.overlay->fullScreenShown(), c.paid);
        EXPECT_EQ(picker->VideoNotAvaiblePanel->activeSelf(), !c.paid);
        // Brings the video to 15.4 seconds without a Close(), so the payment has to come from the
        // countdown running out.
        device.run(15.2);
        EXPECT_EQ(picker->HighlightedPanel->activeSelf(), c.paid) << "the cards shuffle once paid";
    }
}

// Closes the video after 3.2 seconds, unpaid, and then asks again. Both the cleared
// AnimationStarted and the second video are checked: the flag alone would not show that the button
// works.
TEST(AdsPolicy, TheCardPickerTakesClicksAgainAfterAVideoClosedEarly) {
    AdDevice device({.seed = 3});
    scenes::registerAll(device.app);
    scenes::openMenuWindow(device.app, "cards");
    device.run(0.5);
    auto* picker = device.app.findIncludingInactive("CardPicker")->getComponent<MyCardPickerBro>();
    ASSERT_NE(picker, nullptr);
    picker->SpinButtonClicked();
    device.run(0.2);
    ASSERT_TRUE(device.overlay->fullScreenShown());
    device.run(3); // well before the countdown ran out
    device.overlay->Close();
    device.run(1);
    EXPECT_FALSE(picker->AnimationStarted);
    device.run(10); // a fresh video loads
    picker->SpinButtonClicked();
    device.run(0.2);
    EXPECT_TRUE(device.overlay->fullScreenShown()) << "the second click plays a video";
}

} // namespace
