#pragma once
// The advertising network's client as the game uses it: start-up, the request configuration,
// a banner, and interstitial, rewarded and app-open adverts, each loaded, shown and destroyed,
// with their event callbacks. A binding registers itself as the App's service
// (App::setService<net::AdsClient>); every callback runs on the main thread inside the device's
// frame (service()).
//
// No network, no fill and a server error are all a failed load: the ad never arrives and the
// load callback gets the error instead. What is on screen is drawn by an AdPresenter: in the
// desktop client the overlays of the game window, in tests a script.

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace net {

/// The four advert formats.
enum class AdFormat { Banner, Interstitial, Rewarded, AppOpen };

/// Why a load or a show failed.
struct AdError {
    /// Internal (the network's fault), InvalidRequest, Network (no answer), NoFill, or a show that
    /// could not happen (AlreadyShown, NoPresenter).
    enum Code {
        Internal = 0,
        InvalidRequest = 1,
        Network = 2,
        NoFill = 3,
        AlreadyShown = 4,
        NoPresenter = 5
    };
    Code code = Internal;
    std::string message;
};

/// Where a banner sits.
enum class BannerPosition { Top, Bottom };

/// Settings every later request carries.
struct RequestConfiguration {
    bool childDirected = false; ///< treat the player as a child (no personalised adverts)
    std::string maxContentRating = "G";
};

/// The network's start-up answer: each adapter's state by name.
struct AdapterStatus {
    bool ready = false;
    std::string description;
};
using InitializationStatus = std::map<std::string, AdapterStatus>;

/// One filled advert as the presenter draws it.
struct AdCreative {
    AdFormat format = AdFormat::Banner;
    std::string serve;    ///< this showing's id on the network
    std::string creative; ///< which advert
    std::string headline;
    std::string body;
    std::string action;  ///< the text of its button
    std::string picture; ///< PNG file bytes
    std::string target;  ///< the address a click opens; empty when the network gave none
    int seconds = 0;     ///< a rewarded video's length: it pays when it ran this long
    int closeAfter = 0;  ///< seconds a full-screen advert keeps its close button back
};

/// What the presenter reports of the person in front of a full-screen advert.
struct AdViewer {
    std::function<void()> clicked;
    std::function<void()> earned; ///< a rewarded video ran to its end
    std::function<void()> closed; ///< the advert left the screen (at the end, or cut short)
};

/// Draws adverts; implemented by the game window's overlays.
class AdPresenter {
public:
    virtual ~AdPresenter() = default;
    /// Covers the game with the advert until viewer.closed is called.
    virtual void presentFullScreen(const AdCreative& ad, AdViewer viewer) = 0;
    /// Shows the banner's strip (replacing one shown); `clicked` when it is pressed.
    virtual void showBanner(const AdCreative& ad, BannerPosition position,
                            std::function<void()> clicked) = 0;
    virtual void hideBanner() = 0;
};

/// Events of a full-screen advert, set by the game before it shows it.
struct FullScreenAdEvents {
    std::function<void()> onOpened;     ///< its content covers the game
    std::function<void()> onImpression; ///< counted as seen
    std::function<void()> onClicked;
    std::function<void()> onClosed;
    std::function<void(const AdError&)> onFailedToShow;
};

/// A rewarded video's reward.
struct AdReward {
    std::string type = "coins";
    int amount = 1;
};

/// A loaded interstitial, rewarded video or app-open advert. Shows once.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    virtual AdFormat format() const = 0;
    /// Loaded, not shown yet and not destroyed.
    virtual bool canShow() const = 0;
    /// Presents it; a rewarded video calls onEarned once when it ran to its end.
    virtual void show(std::function<void(const AdReward&)> onEarned = {}) = 0;
    /// Lets it go: no event of it runs after this.
    virtual void destroy() = 0;
    FullScreenAdEvents events;
};

/// Events of the banner.
struct BannerEvents {
    std::function<void()> onLoaded;
    std::function<void(const AdError&)> onFailedToLoad;
    std::function<void()> onImpression;
    std::function<void()> onClicked;
};

/// The banner: loaded once, then shown and hidden.
class BannerAd {
public:
    virtual ~BannerAd() = default;
    virtual void load() = 0;
    virtual bool loaded() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool visible() const = 0;
    /// Takes it off the screen for good.
    virtual void destroy() = 0;
    BannerEvents events;
};

/// Called with the loaded advert, or with nullptr and the error.
using FullScreenLoaded = std::function<void(std::shared_ptr<FullScreenAd>, const AdError&)>;

/// The advertising network's client.
class AdsClient {
public:
    virtual ~AdsClient() = default;
    /// Starts the client; the answer lists its adapters.
    virtual void initialize(std::function<void(const InitializationStatus&)> onDone) = 0;
    virtual void setRequestConfiguration(const RequestConfiguration& configuration) = 0;
    /// A banner of the unit at the full width of the screen (not loaded yet).
    virtual std::shared_ptr<BannerAd> createBanner(const std::string& unitId,
                                                   BannerPosition position) = 0;
    virtual void loadInterstitial(const std::string& unitId, FullScreenLoaded onLoaded) = 0;
    virtual void loadRewarded(const std::string& unitId, FullScreenLoaded onLoaded) = 0;
    /// App-open adverts come in portrait.
    virtual void loadAppOpen(const std::string& unitId, FullScreenLoaded onLoaded) = 0;
    virtual void setPresenter(AdPresenter* presenter) = 0;
    /// Delivers what arrived since the last call; the App calls it at the start of each frame.
    virtual void service() = 0;
};

} // namespace net
