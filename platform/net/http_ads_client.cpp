/*
 * Turns each advert load into two HTTP requests, one for a fill and one for its picture, and hands
 * the finished creative to a presenter for drawing. Client and adverts share one Core, which holds
 * the channel, the handlers waiting for outcomes by request id, and the callbacks due in
 * service(). Adverts queue their events there instead of calling the game at once, so a tap or
 * close seen by the presenter reaches the game on a later service() call. Nothing here locks, so
 * client, adverts and presenter callbacks have to run on one thread.
 */
#include "platform/net/http_ads_client.h"

#include <cctype>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace net {

using nlohmann::json;

namespace {

// These names go into the `format` parameter of the fill request, so they have to match what the
// server accepts.
const char* formatName(AdFormat format) {
    switch (format) {
    case AdFormat::Banner:
        return "banner";
    case AdFormat::Interstitial:
        return "interstitial";
    case AdFormat::Rewarded:
        return "rewarded";
    case AdFormat::AppOpen:
        return "app_open";
    }
    // Reached only by a value that no case names; it keeps every path returning a string.
    return "banner";
}

// Percent-encodes a query value byte by byte. A space (0x20) gives hex[2] and hex[0], so "a b"
// becomes "a%20b"; a '&' in a unit id becomes "%26" and cannot start a new parameter.
std::string escaped(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: std::isalnum is undefined for most negative values, and a
    // negative byte would give a negative index into hex, where 0xC3 gives "%C3".
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

/// The picture sizes asked for: a wide strip for the banner, a portrait page for the rest.
std::string pictureQuery(AdFormat format) {
    // The query starts with '?', so the image path it is appended to has to come without a query
    // of its own.
    return format == AdFormat::Banner ? "?width=640&height=100" : "?width=540&height=960";
}

} // namespace

// Closures in `due` may own adverts, and adverts own the Core, so such an entry keeps both alive
// until it has run or is cleared. Handlers in `pending` must not own the Core, or it would keep
// itself alive.
struct HttpAdsClient::Core {
    std::unique_ptr<HttpChannel> channel;
    AdPresenter* presenter = nullptr;
    RequestConfiguration configuration;
    std::vector<std::function<void()>> due; ///< callbacks for the next service()
    std::map<uint64_t, std::function<void(const HttpOutcome&)>> pending;
    uint64_t nextId = 1;

    // Files the handler under a fresh id before the call goes out, because service() drops an
    // outcome whose id it cannot find.
    void send(HttpCall call, std::function<void(const HttpOutcome&)> onOutcome) {
        const auto id = nextId++;
        pending.emplace(id, std::move(onOutcome));
        channel->send(id, std::move(call));
    }

    /// Reports what the person saw or did; nobody waits for the answer.
    void report(const std::string& serve, const char* kind) {
        HttpCall call;
        call.target = "/ads/event";
        call.body = json{{"serve", serve}, {"kind", kind}}.dump();
        // The empty handler still takes an entry in `pending` until the outcome comes; a failed
        // report is not repeated.
        send(std::move(call), [](const HttpOutcome&) {});
    }

    /// Asks for a fill and then for its picture; `done` gets the creative or the error.
    void fill(AdFormat format, const std::string& unitId,
              std::function<void(std::optional<AdCreative>, AdError)> done) {
        // `done` runs inside service(): after one answer if the fill fails, after two if a picture
        // was requested. The configuration is read here, so a later change affects only later
        // fills.
        HttpCall call;
        call.method = "GET";
        // The conditional needs its parentheses, since + binds tighter than ?: and would otherwise
        // become part of the condition.
        call.target = std::string("/ads/fill?format=") + formatName(format) +
                      "&unit=" + escaped(unitId) +
                      (configuration.childDirected ? "&child_directed=1" : "") +
                      "&max_rating=" + escaped(configuration.maxContentRating);
        send(std::move(call), [this, format, done = std::move(done)](const HttpOutcome& outcome) {
            if (outcome.failure != HttpFailure::None)
                return done(std::nullopt, {AdError::Network, "no answer from the ad server"});
            // A 204 answer has no body, so it is settled before the JSON check, which would report
            // it as an internal error.
            if (outcome.status == 204)
                return done(std::nullopt, {AdError::NoFill, "no fill"});
            if (outcome.status == 400)
                return done(std::nullopt, {AdError::InvalidRequest, outcome.body});
            // With exceptions off, text that is not JSON gives a discarded value, which is not an
            // object. A 200 answer with an HTML page therefore ends as "ad server answered 200".
            const json body = json::parse(outcome.body, nullptr, false);
            if (outcome.status != 200 || !body.is_object() || !body.contains("image") ||
                !body["image"].is_string())
                return done(std::nullopt, {AdError::Internal,
                                           "ad server answered " + std::to_string(outcome.status)});
            AdCreative ad;
            ad.format = format;
            ad.serve = body.value("serve", "");
            ad.creative = body.value("creative", "");
            ad.headline = body.value("headline", "");
            ad.body = body.value("body", "");
            ad.action = body.value("action", "");
            // A target that is absent, null or not text leaves ad.target at its default.
            if (body.contains("target") && body["target"].is_string())
                ad.target = body["target"].get<std::string>();
            ad.seconds = body.value("seconds", 0);
            ad.closeAfter = body.value("closeAfter", 0);
            HttpCall picture;
            picture.method = "GET";
            picture.target = body["image"].get<std::string>() + pictureQuery(format);
            // The creative travels inside the picture's handler, which is mutable so that it can
            // move it on. `done` is copied because the enclosing handler is const and cannot give
            // it away.
            send(std::move(picture), [ad = std::move(ad), done](const HttpOutcome& got) mutable {
                if (got.failure != HttpFailure::None)
                    return done(std::nullopt, {AdError::Network, "the creative did not arrive"});
                if (got.status != 200)
                    return done(std::nullopt, {AdError::Internal, "the creative is missing"});
                ad.picture = got.body;
                done(std::move(ad), {});
            });
        });
    }
};

namespace {

using Core = HttpAdsClient::Core;

/// A loaded full-screen advert.
class HttpFullScreenAd final : public FullScreenAd,
                               public std::enable_shared_from_this<HttpFullScreenAd> {
public:
    HttpFullScreenAd(std::shared_ptr<Core> core, AdCreative creative)
        : core_(std::move(core)), creative_(std::move(creative)) {}

    AdFormat format() const override { return creative_.format; }
    bool canShow() const override { return !shown_ && !destroyed_; }

    // Succeeds at most once per advert. Refusals are queued like other events, so onFailedToShow
    // does not fire inside this call, and a destroyed advert reports nothing because later() skips
    // it.
    void show(std::function<void(const AdReward&)> onEarned) override {
        if (!canShow())
            return later([this] { fire(events.onFailedToShow, {AdError::AlreadyShown, "shown"}); });
        // shown_ is still false here, so the same advert can be shown once a presenter has been
        // set.
        if (!core_->presenter)
            return later([this] {
                fire(events.onFailedToShow, {AdError::NoPresenter, "nothing can draw it"});
            });
        shown_ = true;
        onEarned_ = std::move(onEarned);
        // The presenter keeps the viewer for as long as it likes; weak pointers stop it from
        // keeping the advert alive, and its calls do nothing once the advert is gone.
        std::weak_ptr<HttpFullScreenAd> self = shared_from_this();
        AdViewer viewer;
        viewer.clicked = [self] {
            // Repeated taps count once: the flag is set before the report goes out.
            if (auto ad = self.lock(); ad && !ad->clicked_) {
                ad->clicked_ = true;
                ad->core_->report(ad->creative_.serve, "click");
                ad->later([raw = ad.get()] { fire(raw->events.onClicked); });
            }
        };
        viewer.earned = [self] {
            // Only a rewarded advert pays, once, and only before it closes. If earned comes before
            // closed, the payment is queued ahead of the step that clears onEarned_ and still goes
            // through; the other way round, closed_ blocks it.
            if (auto ad = self.lock();
                ad && ad->creative_.format == AdFormat::Rewarded && !ad->earned_ && !ad->closed_) {
                ad->earned_ = true;
                ad->core_->report(ad->creative_.serve, "reward");
                ad->later([raw = ad.get()] {
                    // Emptying onEarned_ before the call releases the game's callback and leaves
                    // nothing to run a second time.
                    if (auto pay = std::exchange(raw->onEarned_, {}))
                        pay(AdReward{});
                });
            }
        };
        viewer.closed = [self] {
            if (auto ad = self.lock(); ad && !ad->closed_) {
                ad->closed_ = true;
                ad->later([raw = ad.get()] {
                    raw->onEarned_ = {}; // a video cut short pays nothing, now or later
                    fire(raw->events.onClosed);
                });
            }
        };
        core_->presenter->presentFullScreen(creative_, std::move(viewer));
        core_->report(creative_.serve, "impression");
        later([this] {
            fire(events.onOpened);
            fire(events.onImpression);
        });
    }

    // Events already queued stay in `due` but are skipped there, and the reward callback is
    // released at once with whatever it captured.
    void destroy() override {
        destroyed_ = true;
        onEarned_ = {};
    }

private:
    template <class... A> static void fire(const std::function<void(A...)>& f, A... a) {
        if (f)
            f(a...);
    }
    // A plain overload, so that callers can pass the error as a braced list.
    static void fire(const std::function<void(const AdError&)>& f, const AdError& e) {
        if (f)
            f(e);
    }
    /// Runs fn in the next service(), unless the advert was destroyed by then.
    void later(std::function<void()> fn) {
        // The queued entry owns the advert, which keeps the bare `this` and raw pointers inside fn
        // valid until it runs, even if the game has let go of its own reference.
        core_->due.emplace_back([self = shared_from_this(), fn = std::move(fn)] {
            if (!self->destroyed_)
                fn();
        });
    }

    std::shared_ptr<Core> core_;
    AdCreative creative_;
    std::function<void(const AdReward&)> onEarned_;
    bool shown_ = false, clicked_ = false, earned_ = false, closed_ = false, destroyed_ = false;
};

/// The banner strip: loads a creative, then shows it whenever it is asked to be visible.
class HttpBannerAd final : public BannerAd, public std::enable_shared_from_this<HttpBannerAd> {
public:
    HttpBannerAd(std::shared_ptr<Core> core, std::string unitId, BannerPosition position)
        : core_(std::move(core)), unitId_(std::move(unitId)), position_(position) {}

    void load() override {
        if (destroyed_)
            return;
        // Only the newest load counts. After two calls loads_ is 2, so the answer to load 1 is
        // ignored, whether creative or error, and no callback tells of it.
        const auto loadNumber = ++loads_;
        std::weak_ptr<HttpBannerAd> self = shared_from_this();
        core_->fill(AdFormat::Banner, unitId_,
                    [self, loadNumber](std::optional<AdCreative> ad, const AdError& error) {
                        auto banner = self.lock();
                        if (!banner || banner->destroyed_ || loadNumber != banner->loads_)
                            return;
                        banner->arrived(std::move(ad), error);
                    });
    }
    bool loaded() const override { return creative_.has_value(); }
    void show() override {
        wanted_ = true;
        update();
    }
    void hide() override {
        wanted_ = false;
        update();
    }
    bool visible() const override { return onScreen_; }
    void destroy() override {
        // update() does nothing once destroyed_ is set, so the strip has to be taken down before
        // the flag goes up.
        wanted_ = false;
        update();
        destroyed_ = true;
    }

private:
    void arrived(std::optional<AdCreative> ad, const AdError& error) {
        if (!ad) {
            // The error is copied because the reference ends with this call. A failed load leaves
            // the earlier creative, and its place on screen, as they were.
            core_->due.emplace_back([self = shared_from_this(), error] {
                if (!self->destroyed_ && self->events.onFailedToLoad)
                    self->events.onFailedToLoad(error);
            });
            return;
        }
        creative_ = std::move(ad);
        // Impressions are counted per creative, so a new one may report again.
        impressed_ = false;
        onScreen_ = false; // the new creative replaces what was shown
        // Queued before update(), so the game hears onLoaded ahead of onImpression.
        core_->due.emplace_back([self = shared_from_this()] {
            if (!self->destroyed_ && self->events.onLoaded)
                self->events.onLoaded();
        });
        update();
    }

    /// Brings the presenter in line with what is wanted and loaded.
    void update() {
        if (destroyed_ || !core_->presenter)
            return;
        // Acts only on a change: asking twice for the same state makes no second presenter call.
        // With wanted_ true and no creative yet, show is false and the strip waits for arrived().
        const bool show = wanted_ && creative_.has_value();
        if (show && !onScreen_) {
            std::weak_ptr<HttpBannerAd> self = shared_from_this();
            core_->presenter->showBanner(*creative_, position_, [self] {
                if (auto banner = self.lock(); banner && !banner->destroyed_) {
                    banner->core_->report(banner->creative_->serve, "click");
                    banner->core_->due.emplace_back([banner] {
                        if (banner->events.onClicked)
                            banner->events.onClicked();
                    });
                }
            });
            // Hiding and showing the same creative again reaches showBanner() but reports no
            // further impression.
            if (!impressed_) {
                impressed_ = true;
                core_->report(creative_->serve, "impression");
                core_->due.emplace_back([self = shared_from_this()] {
                    if (!self->destroyed_ && self->events.onImpression)
                        self->events.onImpression();
                });
            }
        } else if (!show && onScreen_) {
            core_->presenter->hideBanner();
        }
        onScreen_ = show;
    }

    std::shared_ptr<Core> core_;
    std::string unitId_;
    BannerPosition position_;
    std::optional<AdCreative> creative_;
    uint64_t loads_ = 0;
    bool wanted_ = true; // a loaded banner shows unless hidden
    bool onScreen_ = false, impressed_ = false, destroyed_ = false;
};

} // namespace

HttpAdsClient::HttpAdsClient(std::unique_ptr<HttpChannel> channel)
    : core_(std::make_shared<Core>()) {
    core_->channel = std::move(channel);
}

HttpAdsClient::~HttpAdsClient() {
    // Adverts still held by the game keep the core; they must not reach a presenter that goes.
    core_->presenter = nullptr;
    // Queued closures own adverts that own this Core; clearing them breaks that circle. The
    // handlers go too, so loads still under way end without a callback.
    core_->due.clear();
    core_->pending.clear();
}

void HttpAdsClient::initialize(std::function<void(const InitializationStatus&)> onDone) {
    // Asks the server nothing: the single "house" adapter is reported ready on the next service().
    core_->due.emplace_back([onDone = std::move(onDone)] {
        if (onDone)
            onDone({{"house", {true, "house adverts of the game server"}}});
    });
}

void HttpAdsClient::setRequestConfiguration(const RequestConfiguration& configuration) {
    core_->configuration = configuration;
}

std::shared_ptr<BannerAd> HttpAdsClient::createBanner(const std::string& unitId,
                                                      BannerPosition position) {
    return std::make_shared<HttpBannerAd>(core_, unitId, position);
}

void HttpAdsClient::loadInterstitial(const std::string& unitId, FullScreenLoaded onLoaded) {
    loadFullScreen(AdFormat::Interstitial, unitId, std::move(onLoaded));
}

void HttpAdsClient::loadRewarded(const std::string& unitId, FullScreenLoaded onLoaded) {
    loadFullScreen(AdFormat::Rewarded, unitId, std::move(onLoaded));
}

void HttpAdsClient::loadAppOpen(const std::string& unitId, FullScreenLoaded onLoaded) {
    loadFullScreen(AdFormat::AppOpen, unitId, std::move(onLoaded));
}

void HttpAdsClient::loadFullScreen(AdFormat format, const std::string& unitId,
                                   FullScreenLoaded onLoaded) {
    // This handler is stored in the Core's own `pending`, so a strong pointer would make the Core
    // own itself. The advert made below does take a strong one.
    std::weak_ptr<Core> weak = core_;
    core_->fill(
        format, unitId,
        [weak, onLoaded = std::move(onLoaded)](std::optional<AdCreative> ad, const AdError& error) {
            auto core = weak.lock();
            if (!core || !onLoaded)
                return;
            // Failure is a null advert with the error filled in; success is an advert with a
            // default error. Both are delivered directly while service() handles the outcome.
            if (!ad)
                return onLoaded(nullptr, error);
            onLoaded(std::make_shared<HttpFullScreenAd>(core, std::move(*ad)), {});
        });
}

void HttpAdsClient::setPresenter(AdPresenter* presenter) {
    // Adverts read this pointer at each use, so a change also reaches those already made. It is
    // not owned and has to stay valid until replaced or until the client is destroyed.
    core_->presenter = presenter;
}

void HttpAdsClient::service() {
    // The queue is taken whole, so a callback that queues another leaves it for the next service()
    // and the loop cannot run on or have its vector changed underneath it.
    auto due = std::move(core_->due);
    core_->due.clear();
    for (auto& call : due)
        call();
    // Outcomes come after the due callbacks, so what their handlers queue, such as a banner's
    // onLoaded, waits one more service().
    std::vector<HttpOutcome> outcomes;
    core_->channel->poll(outcomes);
    for (const auto& outcome : outcomes) {
        const auto it = core_->pending.find(outcome.id);
        if (it == core_->pending.end())
            continue;
        // Taken out of the map first, because a handler may send again and add entries; a repeated
        // outcome for the same id then finds nothing.
        auto handler = std::move(it->second);
        core_->pending.erase(it);
        handler(outcome);
    }
}

} // namespace net
