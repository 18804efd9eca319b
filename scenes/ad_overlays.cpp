/*
 * Builds the advert views once, hidden, and then refills them for each advert. installAdverts
 * wires the overlay to the advertising client as its presenter and starts the manager. A
 * full-screen advert goes through presentFullScreen, is timed frame by frame in Update and ends in
 * Close, with viewer_ carrying the callbacks for click, reward and closing. The banner keeps its
 * own callback and target, so it can stay up while a full-screen advert comes and goes. The views
 * are found by child name, so the names in the builders and in fillTexts and Update must match.
 */
#include "scenes/ad_overlays.h"

#include "ads/ads_manager_custom.h"
#include "art/remote_pictures.h"
#include "art/sprite_keys.h"
#include "platform/engine/app.h"
#include "platform/services/browser_link.h"
#include "scenes/ads_rewarded_video.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"

#include <cmath>
#include <memory>

namespace scenes {
namespace {

constexpr engine::Color kGold{0.98f, 0.8f, 0.25f, 1};
constexpr engine::Color kSoft{1, 1, 1, 0.85f};

// The suffix keeps the two shapes of one creative apart: creative "x" is stored under "ad/x/strip"
// as a banner and under "ad/x/page" otherwise, each after the remote prefix.
std::string pictureKey(const net::AdCreative& ad) {
    const char* shape = ad.format == net::AdFormat::Banner ? "/strip" : "/page";
    return std::string(art::kRemotePrefix) + "ad/" + ad.creative + shape;
}

// Null both when the path leads nowhere and when the object there carries no text, which lets
// setText skip parts that a view lacks.
engine::Text* textOf(engine::GameObject* root, const char* path) {
    engine::GameObject* object = root->findChild(path);
    return object != nullptr ? object->getComponent<engine::Text>() : nullptr;
}

void setText(engine::GameObject* root, const char* path, const std::string& text) {
    if (engine::Text* t = textOf(root, path)) {
        t->text = text;
    }
}

/// The little "Ad" mark every advert carries.
void adBadge(engine::App& app, engine::GameObject* parent, kit::Place place) {
    kit::picture(app, parent, "AdBadge", place, art::uiKey("badge"), kGold);
    kit::label(app, parent, "AdBadgeText", place, "Ad", place.size.y * 0.62f, kit::kInk, true);
}

// The callbacks keep a plain pointer to the overlay. It is a component of `root`, the object these
// buttons hang under, so it is expected to live as long as they do.
engine::GameObject* buildBanner(engine::App& app, engine::GameObject* root, AdOverlay* overlay) {
    engine::GameObject* strip = kit::node(app, root, "AdBanner", {{0, 62}, {720, 124}, {0.5f, 0}});
    kit::picture(app, strip, "Shadow", {{0, 2}, {720, 128}}, "", {0, 0, 0, 0.35f});
    engine::Image* art = kit::picture(app, strip, "Picture", {{0, 0}, {720, 120}}, "");
    kit::clickable(art->gameObject(), [overlay] { overlay->TapBanner(); });
    kit::picture(app, strip, "Band", {{70, 0}, {580, 120}}, "", {0, 0, 0, 0.28f});
    engine::Text* headline =
        kit::label(app, strip, "Headline", {{-10, 20}, {360, 44}}, "", 27, kit::kWhite, true);
    headline->align = engine::TextAlign::Left;
    engine::Text* body = kit::label(app, strip, "Body", {{-10, -24}, {360, 36}}, "", 21, kSoft);
    body->align = engine::TextAlign::Left;
    // The empty callback is a placeholder: fillTexts replaces it with the real one for each
    // advert.
    kit::button(app, strip, "Action", {{258, 0}, {190, 64}}, art::uiKey("button_green"), " ",
                [] {});
    adBadge(app, strip, {{-334, 40}, {44, 28}});
    strip->SetActive(false);
    return strip;
}

engine::GameObject* buildFullScreen(engine::App& app, engine::GameObject* root,
                                    AdOverlay* overlay) {
    engine::GameObject* page = kit::filler(app, root, "AdFullScreen");
    // The backdrop catches taps, so they do not reach the scene below the advert.
    kit::picture(app, page, "Back", {{0, 0}, {720, 1280}}, "", {0, 0, 0, 1})->raycastTarget = true;
    kit::picture(app, page, "Picture", {{0, 0}, {720, 1280}}, "");
    kit::picture(app, page, "Band", {{0, -450}, {720, 380}}, "", {0, 0, 0, 0.55f});
    kit::label(app, page, "Headline", {{0, -340}, {660, 64}}, "", 48, kit::kWhite, true);
    kit::label(app, page, "Body", {{0, -410}, {660, 44}}, "", 28, kSoft);
    kit::button(app, page, "Action", {{0, -530}, {400, 104}}, art::uiKey("button_green"), " ",
                [] {});
    // Top bar: the mark, the video's countdown, the close button or the wait before it.
    kit::picture(app, page, "TopBar", {{0, 590}, {720, 100}}, "", {0, 0, 0, 0.4f});
    adBadge(app, page, {{-320, 590}, {56, 34}});
    engine::Text* status =
        kit::label(app, page, "Status", {{-40, 590}, {460, 50}}, "", 30, kit::kWhite, true);
    status->align = engine::TextAlign::Left;
    // The waiting ring and the close button share one spot; Update shows one or the other.
    kit::picture(app, page, "Wait", {{300, 590}, {76, 76}}, art::uiKey("clock_ring"));
    kit::label(app, page, "WaitText", {{300, 590}, {76, 76}}, "", 34, kit::kWhite, true);
    engine::Button* close =
        kit::button(app, page, "Close", {{300, 590}, {80, 80}}, art::uiKey("button_grey"), "",
                    [overlay] { overlay->Close(); });
    kit::picture(app, close->gameObject(), "Icon", {{0, 0}, {44, 44}}, art::iconKey("close"));
    page->SetActive(false);
    return page;
}

// This card has no countdown: Update skips it, and Continue can close it from the first moment.
engine::GameObject* buildAppOpen(engine::App& app, engine::GameObject* root, AdOverlay* overlay) {
    // The greeting is the card's title; the creative, its texts and the two buttons fit in the
    // body below the header band.
    engine::GameObject* card =
        kit::windowFrame(app, root, "AdAppOpen", {620, 900}, "Welcome back!");
    kit::picture(app, card, "Picture", {{0, 62}, {520, 440}}, "");
    adBadge(app, card, {{-222, 254}, {56, 34}});
    kit::label(app, card, "Headline", {{0, -196}, {560, 56}}, "", 40, kit::kInk, true);
    kit::label(app, card, "Body", {{0, -248}, {560, 36}}, "", 21, {0.3f, 0.3f, 0.36f, 1});
    kit::button(app, card, "Action", {{-136, -332}, {240, 84}}, art::uiKey("button_green"), " ",
                [] {});
    kit::button(app, card, "Continue", {{136, -332}, {240, 84}}, art::uiKey("button_grey"),
                "CONTINUE", [overlay] { overlay->Close(); });
    card->SetActive(false);
    return card;
}

engine::GameObject* buildLoadingCover(engine::App& app, engine::GameObject* root) {
    engine::GameObject* cover = kit::filler(app, root, "AdLoadingCover");
    // As a raycast target the dim layer also holds back taps while an advert loads.
    kit::picture(app, cover, "Dim", {{0, 0}, {720, 1280}}, "", {0, 0, 0, 0.7f})->raycastTarget =
        true;
    kit::label(app, cover, "Text", {{0, 0}, {600, 60}}, "Loading advert...", 34, kit::kWhite, true);
    cover->SetActive(false);
    return cover;
}

} // namespace

// Serves all three views. `root` is compared with `banner` to decide which callback and target the
// action button uses.
void AdOverlay::fillTexts(engine::GameObject* root, const net::AdCreative& ad,
                          const std::string& picture) {
    if (engine::GameObject* p = root->findChild("Picture")) {
        p->getComponent<engine::Image>()->sprite = engine::Sprite{picture};
    }
    setText(root, "Headline", ad.headline);
    setText(root, "Body", ad.body);
    setText(root, "Action/Caption", ad.action);
    if (engine::GameObject* action = root->findChild("Action")) {
        engine::Button* button = action->getComponent<engine::Button>();
        // The button is reused from advert to advert; without this, old listeners would pile up
        // and one tap would be reported several times.
        button->onClick.RemoveAllListeners();
        const bool isBanner = root == banner;
        button->onClick.AddListener([this, isBanner] {
            if (isBanner) {
                TapBanner();
            } else {
                // Read at the time of the tap, so it is the viewer of the advert then on screen.
                // The advert stays open after the click.
                if (viewer_.clicked) {
                    viewer_.clicked();
                }
                openTarget(shown_.target);
            }
        });
    }
}

void AdOverlay::presentFullScreen(const net::AdCreative& ad, net::AdViewer viewer) {
    if (fullScreenShown()) {
        Close(); // one at a time: the new one replaces it
    }
    // Stored after the Close above, which still needs the old viewer to report that its advert
    // ended.
    viewer_ = std::move(viewer);
    shown_ = ad;
    earned_ = false;
    onScreenSeconds_ = 0;
    const std::string key = pictureKey(ad);
    // Stored under the key before fillTexts gives that key to the sprite.
    art::storeRemotePicture(key, ad.picture);
    engine::GameObject* root = ad.format == net::AdFormat::AppOpen ? appOpenCard : fullScreen;
    fillTexts(root, ad, key);
    root->SetActive(true);
    root->SetAsLastSibling();
    if (loadingCover != nullptr) {
        loadingCover->SetAsLastSibling(); // stays over it until the manager lets it go
        loadingCover->SetActive(false);
    }
    // holding_ keeps the frame hold to one per overlay; Close or OnDestroy gives it back, so the
    // count stays balanced.
    if (!holding_) {
        holding_ = true;
        app().holdFrames(1); // the countdowns move every frame
    }
    // Sets the status, close button and ring at once, so the page does not start with what the
    // previous advert left there. For the app-open card it returns straight away.
    Update();
}

bool AdOverlay::fullScreenShown() const {
    return (fullScreen != nullptr && fullScreen->activeSelf()) ||
           (appOpenCard != nullptr && appOpenCard->activeSelf());
}

void AdOverlay::Close() {
    // A second call finds nothing shown and does not report the closing twice.
    if (!fullScreenShown()) {
        return;
    }
    fullScreen->SetActive(false);
    appOpenCard->SetActive(false);
    if (holding_) {
        holding_ = false;
        app().holdFrames(-1);
    }
    // The callback is taken out and viewer_ emptied before the call, because the callback may
    // present the next advert. Clearing afterwards would wipe that advert's new viewer.
    if (auto closed = std::move(viewer_.closed)) {
        viewer_ = {};
        closed();
    }
}

void AdOverlay::finishVideo() {
    // Set before the callback, so the reward is reported once even if the callback leads back into
    // Update.
    earned_ = true;
    if (viewer_.earned) {
        viewer_.earned();
    }
}

void AdOverlay::Update() {
    if (fullScreen == nullptr || !fullScreen->activeSelf()) {
        return;
    }
    // While the app is away the advert does not run, as a phone's video stops in the background.
    if (!app().paused()) {
        onScreenSeconds_ += app().unscaledDeltaTime();
    }
    const double elapsed = onScreenSeconds_;
    const bool video = shown_.format == net::AdFormat::Rewarded;
    engine::GameObject* close = fullScreen->findChild("Close");
    engine::GameObject* wait = fullScreen->findChild("Wait");
    engine::GameObject* waitText = fullScreen->findChild("WaitText");
    if (video) {
        // Rounded up, so the count reaches 0 when the full time has run: with 15 seconds, 14.2
        // elapsed gives 1 and 15 gives 0, which pays. Later frames go negative, and earned_ keeps
        // them from paying again.
        const int left = static_cast<int>(std::ceil(shown_.seconds - elapsed));
        if (left <= 0 && !earned_) {
            finishVideo();
        }
        // finishVideo has already set earned_ by now, so the text and colour change in the same
        // frame as the payment.
        setText(fullScreen, "Status",
                earned_ ? "Reward granted!" : "Reward in " + std::to_string(left) + " s");
        textOf(fullScreen, "Status")->color = earned_ ? kGold : kit::kWhite;
        // Closing early is allowed; it pays nothing.
        close->SetActive(true);
        wait->SetActive(false);
        waitText->SetActive(false);
        return;
    }
    // The same rounding for the close delay: with closeAfter 5, the ring shows 1 at 4.3 seconds,
    // and at 5 the close button takes its place.
    const int left = static_cast<int>(std::ceil(shown_.closeAfter - elapsed));
    setText(fullScreen, "Status", "");
    close->SetActive(left <= 0);
    wait->SetActive(left > 0);
    waitText->SetActive(left > 0);
    // Clamped, as `left` keeps falling below 0 while the advert stays open.
    setText(fullScreen, "WaitText", std::to_string(std::max(left, 0)));
}

void AdOverlay::showBanner(const net::AdCreative& ad, net::BannerPosition position,
                           std::function<void()> clicked) {
    bannerClicked_ = std::move(clicked);
    bannerTarget_ = ad.target;
    const std::string key = pictureKey(ad);
    art::storeRemotePicture(key, ad.picture);
    fillTexts(banner, ad, key);
    const bool top = position == net::BannerPosition::Top;
    // Equal anchors pin the strip to the middle of one screen edge. The offset of 62 is half its
    // height of 124 and points inwards, so it is negative at the top.
    banner->rect.anchorMin = banner->rect.anchorMax = {0.5f, top ? 1.0f : 0.0f};
    banner->rect.position = {0, top ? -62.0f : 62.0f};
    banner->SetActive(true);
}

void AdOverlay::TapBanner() {
    // The callback doubles as the sign that a banner is up: after hideBanner a tap neither counts
    // nor opens a page.
    if (bannerClicked_) {
        bannerClicked_();
        openTarget(bannerTarget_);
    }
}

void AdOverlay::openTarget(const std::string& target) {
    // An advert without an address still counts its click; it just has nowhere to go.
    if (!target.empty()) {
        services::openWebAddress(app(), target);
    }
}

void AdOverlay::hideBanner() {
    bannerClicked_ = nullptr;
    bannerTarget_.clear();
    banner->SetActive(false);
}

void AdOverlay::OnDestroy() {
    // Unregisters first, so the client does not go on presenting to a destroyed overlay.
    if (auto* client = app().service<net::AdsClient>()) {
        client->setPresenter(nullptr);
    }
    // Reached when the overlay goes while an advert is still open; otherwise Close has already
    // released the hold.
    if (holding_) {
        app().holdFrames(-1);
    }
}

AdOverlay* installAdverts(engine::App& app, const AdvertSettings& settings) {
    engine::App::Scope scope(app);
    engine::GameObject* root = app.createObject("Adverts");
    root->rect.fill();
    // Keeps the views, and the pointers the overlay and manager hold to them, across scene
    // changes.
    app.DontDestroyOnLoad(root);
    AdOverlay* overlay = root->addComponent<AdOverlay>();
    overlay->banner = buildBanner(app, root, overlay);
    overlay->fullScreen = buildFullScreen(app, root, overlay);
    overlay->appOpenCard = buildAppOpen(app, root, overlay);
    overlay->loadingCover = buildLoadingCover(app, root);
    auto* manager = root->addComponent<ads::AdsManagerCustom>();
    manager->adloadingImage = overlay->loadingCover;
    manager->isTestMode = settings.testUnits;
    manager->isChildDirected = settings.childDirected;
    // From here on RewardedVideo::of returns this player instead of the one that has no videos.
    app.setService<rewards::RewardedVideo>(std::make_shared<AdsRewardedVideo>());
    app.setService<MainMenuAdverts>(std::make_shared<ads::MenuAdverts>(app));
    // The presenter is set before init_, so it is in place when the manager starts. Without a
    // client the views and services exist, but the manager is not started here.
    if (auto* client = app.service<net::AdsClient>()) {
        client->setPresenter(overlay);
        manager->init_();
    }
    return overlay;
}

void openAdPreview(engine::App& app, const std::string& name) {
    engine::App::Scope scope(app);
    // The menu behind the advert is the one of the menu preview: offline, its made-up player.
    openMenuWindow(app, "menu");
    ads::AdsManagerCustom* manager = app.instance<ads::AdsManagerCustom>();
    if (manager == nullptr) {
        return;
    }
    // Drops a load that may still be scheduled, so that the one below is not repeated by it.
    manager->CancelInvoke("LoadAllAds");
    manager->LoadAllAds();
    // Shows the advert as soon as it is loaded; the banner shows by itself.
    auto done = std::make_shared<bool>(false);
    // Polled each frame until the named advert is ready, then `done` turns it into a no-op. The
    // flag is shared because the callback may be copied, and every copy must see the same value. A
    // name that matches no branch shows nothing.
    app.addFrameService([&app, manager, name, done] {
        if (*done) {
            return;
        }
        if (name == "ad-banner" && manager->bannerView && manager->bannerView->loaded()) {
            *done = true;
            manager->ShowBanner();
        } else if (name == "ad-interstitial" && manager->interstitial_1_MainMenu &&
                   manager->interstitial_1_MainMenu->canShow()) {
            *done = true;
            manager->ShowAdmobInterstitial(ads::Placeholders::MainMenu);
        } else if (name == "ad-rewarded" && manager->IsRewardedAvaialable()) {
            *done = true;
            manager->ShowRewardedAdmobPriority(
                [&app] { app.console().write(engine::LogLevel::Info, "preview: the video paid"); });
        } else if (name == "ad-app-open" && manager->IsAppOpenAdAvailable()) {
            *done = true;
            manager->ShowAppOpenAd();
        }
    });
}

} // namespace scenes
