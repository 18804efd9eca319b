// The advertising client end to end against the server's house ads on the in-memory network:
// fills, no fills and failures drawn from a seed, pictures, the presenter's shows, and the
// impressions, clicks and rewards the server counts.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/ads_bindings.h"
#include "server/core/log.h"
#include "server/services.h"
#include "server/transport/memory_transport.h"

namespace net {
namespace {

using namespace std::chrono_literals;

/// Plays the screen: keeps what it was asked to show, and the viewer to act as the person.
struct ScriptedScreen final : AdPresenter {
    std::vector<AdCreative> fullScreen;
    // Replaced by each full-screen show, so a test acts on the latest advert only. Nothing here
    // fires by itself: the test calls earned and closed by hand.
    AdViewer viewer;
    std::optional<AdCreative> banner;
    std::function<void()> bannerClicked;
    int bannerShows = 0;

    void presentFullScreen(const AdCreative& ad, AdViewer v) override {
        fullScreen.push_back(ad);
        viewer = std::move(v);
    }
    void showBanner(const AdCreative& ad, BannerPosition, std::function<void()> clicked) override {
        banner = ad;
        bannerClicked = std::move(clicked);
        ++bannerShows;
    }
    // Clears only the creative. The click callback and the show count stay, so whether a banner is
    // on screen must be read from the optional.
    void hideBanner() override { banner.reset(); }
};

server::ServiceTable withAds(const server::ads::AdsOptions& options) {
    return server::standardServices(server::backend::BackendOptions{}, options);
}

struct AdsFixture {
    explicit AdsFixture(server::ads::AdsOptions options = {.seed = 7})
        : options(std::move(options)) {
        server::log::setLevel(server::log::Level::Off);
        client->setPresenter(&screen);
    }
    // Services the client, tests the predicate, then moves the clock by 5 ms. The limit of 2000
    // rounds is 10 virtual seconds, and the predicate gets one more look after the last step.
    bool runUntil(const std::function<bool()>& pred) {
        for (int i = 0; i < 2000; ++i) {
            client->service();
            if (pred())
                return true;
            network.advance(5ms);
        }
        return pred();
    }
    /// Runs the network for a while, for reports nobody waits on.
    void settle() {
        // A predicate that never holds makes runUntil spend its whole 10 virtual seconds.
        runUntil([] { return false; });
    }
    struct Loaded {
        std::shared_ptr<FullScreenAd> ad;
        AdError error;
    };
    // Turns the callback load into a blocking one by running the network until the answer is in.
    // Any format other than interstitial and rewarded is loaded as an app-open advert.
    Loaded load(AdFormat format) {
        std::optional<Loaded> result;
        const FullScreenLoaded done = [&](std::shared_ptr<FullScreenAd> ad, const AdError& e) {
            result = Loaded{std::move(ad), e};
        };
        if (format == AdFormat::Interstitial)
            client->loadInterstitial("unit-inter", done);
        else if (format == AdFormat::Rewarded)
            client->loadRewarded("unit-video", done);
        else
            client->loadAppOpen("unit-open", done);
        EXPECT_TRUE(runUntil([&] { return result.has_value(); }));
        return result.value_or(Loaded{nullptr, {AdError::Internal, "no answer"}});
    }
    /// The value of one line of /metrics.
    long metric(const std::string& line) {
        std::optional<std::string> text;
        auto channel = makeMemoryHttpChannel(network, "marbolt-server", {}, {}, 10s);
        channel->send(1, {"GET", "/metrics", "", "", ""});
        std::vector<HttpOutcome> out;
        // Waits up to one virtual second (200 steps of 5 ms). Reading a metric therefore moves the
        // clock that the server and the client share.
        for (int i = 0; i < 200 && out.empty(); ++i) {
            network.advance(5ms);
            channel->poll(out);
        }
        if (out.empty())
            return -1;
        // The newline and the space pin the whole name with its labels, so a longer name or a
        // mention in mid-line does not match. The value starts after both: for the 25 characters
        // of marbolt_ads_rewards_total, 27 past the match. A missing line gives -1, not 0.
        const auto at = out[0].body.find("\n" + line + " ");
        return at == std::string::npos ? -1 : std::stol(out[0].body.substr(at + line.size() + 2));
    }

    // The order of these members matters: the options feed the server's services, and the network
    // must exist before the server and the client that are built on it.
    server::ads::AdsOptions options;
    MemoryNetwork network{5};
    server::MemoryServer memoryServer{network, "marbolt-server", server::Config{},
                                      server::randomKey(), withAds(options)};
    std::unique_ptr<HttpAdsClient> client =
        makeMemoryAdsClient(network, "marbolt-server", {10ms}, {10ms});
    ScriptedScreen screen;
};

TEST(AdsHttp, RatesDecideEveryLoadAndTheMetricsCountThem) {
    struct Case {
        double fill, failure;
        int filled, unfilled, failed; // of 40 loads; -1: some, neither none nor all
    };
    // The third row shows that failure goes ahead of fill: with both rates at 1 every load fails.
    // The last row depends on the draws, so it only asks that each outcome occurs at least once
    // and never takes all 40.
    const Case cases[] = {
        {1.0, 0.0, 40, 0, 0},
        {0.0, 0.0, 0, 40, 0},
        {1.0, 1.0, 0, 0, 40},
        {0.5, 0.25, -1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fill " << c.fill << " failure " << c.failure);
        std::vector<int> first; // each load's error code, -1 for a fill
        // The second run starts from a new fixture with the same seed. Codes are compared load by
        // load, so equal totals in another order would still fail.
        for (int run = 0; run < 2; ++run) {
            AdsFixture f({.fillRate = c.fill, .failureRate = c.failure, .seed = 42});
            std::vector<int> codes;
            int filled = 0, unfilled = 0, failed = 0;
            for (int i = 0; i < 40; ++i) {
                const auto got = f.load(AdFormat::Interstitial);
                EXPECT_EQ(got.ad != nullptr, got.error.message.empty());
                codes.push_back(got.ad ? -1 : static_cast<int>(got.error.code));
                filled += got.ad != nullptr;
                unfilled += !got.ad && got.error.code == AdError::NoFill;
                failed += !got.ad && got.error.code == AdError::Internal;
            }
            // A load that failed with any other code, such as Network, falls in none of the three
            // counts and leaves the sum short of 40.
            EXPECT_EQ(filled + unfilled + failed, 40);
            for (const auto& [want, have] :
                 {std::pair{c.filled, filled}, {c.unfilled, unfilled}, {c.failed, failed}}) {
                if (want >= 0)
                    EXPECT_EQ(have, want);
                else
                    EXPECT_TRUE(have > 0 && have < 40) << have;
            }
            const std::string requests = "marbolt_ads_requests_total{format=\"interstitial\",";
            // The server's counters must agree with what the client saw. In the rows with a count
            // of 0 the line must still be on the page, since a missing one reads as -1.
            EXPECT_EQ(f.metric(requests + "outcome=\"filled\"}"), filled);
            EXPECT_EQ(f.metric(requests + "outcome=\"no_fill\"}"), unfilled);
            EXPECT_EQ(f.metric(requests + "outcome=\"failed\"}"), failed);
            if (run == 0)
                first = codes;
            else
                EXPECT_EQ(codes, first) << "the same seed draws the same outcomes";
        }
    }
}

TEST(AdsHttp, AFillBringsItsTextsAndAPictureOfTheAskedShape) {
    AdsFixture f;
    const auto got = f.load(AdFormat::Interstitial);
    ASSERT_TRUE(got.ad) << got.error.message;
    ASSERT_TRUE(got.ad->canShow());
    // The presenter is called within show itself, so the screen can be checked with no step of the
    // network in between.
    got.ad->show();
    ASSERT_EQ(f.screen.fullScreen.size(), 1u);
    const AdCreative& ad = f.screen.fullScreen[0];
    EXPECT_EQ(ad.format, AdFormat::Interstitial);
    EXPECT_FALSE(ad.headline.empty());
    EXPECT_FALSE(ad.action.empty());
    EXPECT_EQ(ad.closeAfter, 5);
    // A PNG opens with an 8-byte signature, then the length and type of IHDR at 8 and 12, the
    // width at 16 and the height at 20. The reads below touch bytes 16 to 23.
    ASSERT_GT(ad.picture.size(), 24u);
    // The first byte of the signature is not ASCII, so the comparison starts at the second.
    EXPECT_EQ(ad.picture.substr(1, 3), "PNG");
    const auto be32 = [&](std::size_t at) {
        // PNG numbers are big-endian: the bytes 0, 0, 2, 28 give 2 * 256 + 28 = 540. Without the
        // cast to unsigned char, a byte above 127 could be sign-extended and spoil the upper bits.
        uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(ad.picture[at + i]);
        return v;
    };
    EXPECT_EQ(be32(16), 540u); // portrait: the width and height of IHDR
    EXPECT_EQ(be32(20), 960u);
}

TEST(AdsHttp, AVideoClosedEarlyPaysNothingAndOneRunToTheEndPaysOnce) {
    for (const bool toTheEnd : {false, true}) {
        SCOPED_TRACE(toTheEnd ? "watched to the end" : "closed early");
        AdsFixture f;
        auto got = f.load(AdFormat::Rewarded);
        ASSERT_TRUE(got.ad) << got.error.message;
        int paid = 0, closed = 0, impressions = 0;
        // The handlers go in before show, so an impression reported during the call is counted as
        // well.
        got.ad->events.onClosed = [&] { ++closed; };
        got.ad->events.onImpression = [&] { ++impressions; };
        got.ad->show([&](const AdReward& reward) {
            EXPECT_GT(reward.amount, 0);
            ++paid;
        });
        ASSERT_EQ(f.screen.fullScreen.size(), 1u);
        EXPECT_EQ(f.screen.fullScreen[0].seconds, 15);
        f.runUntil([&] { return impressions == 1; });
        if (toTheEnd) {
            // The full 15 seconds have to pass on the virtual clock, because the server turns down
            // a reward that comes too soon after the impression.
            f.network.advance(15s);
            f.screen.viewer.earned();
            f.screen.viewer.earned(); // a second end is not a second reward
        } else {
            f.network.advance(3s);
        }
        f.screen.viewer.closed();
        if (!toTheEnd)
            f.screen.viewer.earned(); // what ends after the close pays nothing either
        // The reports to the server travel on their own with no callback to wait for, so the
        // network runs on before the counters are read.
        f.settle();
        EXPECT_EQ(paid, toTheEnd ? 1 : 0);
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(impressions, 1);
        EXPECT_FALSE(got.ad->canShow()) << "an advert shows once";
        EXPECT_EQ(f.metric("marbolt_ads_rewards_total"), toTheEnd ? 1 : 0);
        EXPECT_EQ(f.metric("marbolt_ads_impressions_total{format=\"rewarded\"}"), 1);
    }
}

TEST(AdsHttp, TheServerCountsEachKindOnceAndOnlyInItsOrder) {
    AdsFixture f;
    auto channel = makeMemoryHttpChannel(f.network, "marbolt-server", {}, {}, 10s);
    uint64_t nextId = 1;
    // Makes one request look synchronous: sends it under a new id and steps the network for up to
    // one virtual second. With no answer it returns a default outcome.
    const auto call = [&](HttpCall c) {
        channel->send(nextId, std::move(c));
        std::vector<HttpOutcome> out;
        for (int i = 0; i < 200 && out.empty(); ++i) {
            f.network.advance(5ms);
            channel->poll(out);
        }
        ++nextId;
        return out.empty() ? HttpOutcome{} : out[0];
    };
    const auto get = [&](std::string target) {
        return call({"GET", std::move(target), "", "application/json", ""});
    };
    const auto fill = [&](const char* format) {
        const auto got = get(std::string("/ads/fill?format=") + format + "&unit=u");
        return nlohmann::json::parse(got.body).value("serve", "");
    };
    const auto event = [&](const std::string& serve, const char* kind) {
        const auto got =
            call({"POST", "/ads/event", nlohmann::json{{"serve", serve}, {"kind", kind}}.dump(),
                  "application/json", ""});
        // Parsing without exceptions lets an error page that is not JSON through as a discarded
        // value. The status is tested first, so the body is looked into only after a 200.
        const auto body = nlohmann::json::parse(got.body, nullptr, false);
        return got.status != 200              ? std::to_string(got.status)
               : body.value("counted", false) ? std::string("counted")
                                              : body.value("reason", "");
    };
    const std::string video = fill("rewarded");
    const std::string banner = fill("banner");
    struct Step {
        std::string serve;
        const char* kind;
        std::chrono::seconds wait;
        std::string answer;
    };
    // The steps share one history for each serve, so their order matters. A refusal uses nothing
    // up: the video's reward is refused before the impression and again 10 s after it, then
    // counted at 10 + 5 = 15 s. The banner waits 20 s, so its refusal is about the format and not
    // the time. The video's click was never counted, so in the last step only the forgotten serve
    // explains the 404.
    const Step steps[] = {
        {video, "reward", 0s, "not_shown"},
        {video, "click", 0s, "not_shown"},
        {video, "impression", 0s, "counted"},
        {video, "impression", 0s, "repeated"},
        {video, "reward", 10s, "too_early"},
        {video, "reward", 5s, "counted"},
        {video, "reward", 0s, "repeated"},
        {banner, "impression", 0s, "counted"},
        {banner, "reward", 20s, "not_rewarded"},
        {banner, "click", 0s, "counted"},
        {banner, "click", 0s, "repeated"},
        {video.substr(0, video.find('-')) + "-0", "impression", 0s, "404"}, // a guessed id
        {"nonsense", "impression", 0s, "404"},
        {video, "click", 61min, "404"}, // a serve is forgotten after an hour
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.serve + " " + step.kind);
        f.network.advance(step.wait);
        EXPECT_EQ(event(step.serve, step.kind), step.answer);
    }
    EXPECT_EQ(get("/ads/fill?format=popup&unit=u").status, 400);
    EXPECT_EQ(get("/ads/fill?format=banner").status, 400);
    EXPECT_EQ(get("/ads/creative/none.png").status, 404);
    // Only the banner's first click counts. The repeated one must leave the counter alone.
    EXPECT_EQ(f.metric("marbolt_ads_clicks_total{format=\"banner\"}"), 1);
}

TEST(AdsHttp, WithoutTheServerEveryLoadFailsAsNoNetwork) {
    AdsFixture f;
    // A second client on the same network, aimed at a name without a listener. The fixture's own
    // server is up but plays no part.
    auto offline = makeMemoryAdsClient(f.network, "nobody-listens");
    std::optional<AdError> error;
    bool loadedAnyway = false;
    offline->loadRewarded("unit", [&](const std::shared_ptr<FullScreenAd>& ad, const AdError& e) {
        loadedAnyway = ad != nullptr;
        error = e;
    });
    auto banner = offline->createBanner("unit", BannerPosition::Bottom);
    std::optional<AdError> bannerError;
    banner->events.onFailedToLoad = [&](const AdError& e) { bannerError = e; };
    banner->load();
    // Runs until both the load and the banner have failed, for at most 20 virtual seconds. The
    // offline client is serviced here directly, since runUntil services only the fixture's client.
    for (int i = 0; i < 4000 && !(error && bannerError); ++i) {
        offline->service();
        f.network.advance(5ms);
    }
    // Both optionals are dereferenced below, so the test must stop here if either is empty.
    ASSERT_TRUE(error && bannerError);
    EXPECT_FALSE(loadedAnyway);
    EXPECT_EQ(error->code, AdError::Network);
    EXPECT_EQ(bannerError->code, AdError::Network);
    EXPECT_FALSE(banner->loaded());
}

TEST(AdsHttp, TheBannerShowsWhenLoadedAndFollowsShowAndHide) {
    AdsFixture f;
    auto banner = f.client->createBanner("unit-banner", BannerPosition::Bottom);
    int loaded = 0, impressions = 0, clicks = 0;
    banner->events.onLoaded = [&] { ++loaded; };
    banner->events.onImpression = [&] { ++impressions; };
    banner->events.onClicked = [&] { ++clicks; };
    banner->hide(); // hidden before it arrives: it stays off the screen
    banner->load();
    ASSERT_TRUE(f.runUntil([&] { return loaded == 1; }));
    EXPECT_FALSE(f.screen.banner);
    // Show and hide reach the presenter at once, so no network step is needed before each check.
    banner->show();
    ASSERT_TRUE(f.screen.banner);
    EXPECT_EQ(f.screen.banner->format, AdFormat::Banner);
    banner->hide();
    EXPECT_FALSE(f.screen.banner);
    EXPECT_FALSE(banner->visible());
    banner->show();
    f.screen.bannerClicked();
    f.settle();
    // One for each show after the load. The banner's arrival while hidden adds none.
    EXPECT_EQ(f.screen.bannerShows, 2);
    EXPECT_EQ(impressions, 1) << "one impression a load, however often it is shown";
    EXPECT_EQ(clicks, 1);
    banner->destroy();
    EXPECT_FALSE(f.screen.banner);
    banner->show();
    EXPECT_FALSE(f.screen.banner) << "a destroyed banner never comes back";
    EXPECT_EQ(f.metric("marbolt_ads_impressions_total{format=\"banner\"}"), 1);
}

/// One request straight to the server core, as a browser or a proxy would send it.
server::HttpResponse ask(AdsFixture& f, const server::HttpRequest& request) {
    std::optional<server::HttpResponse> answer;
    // Goes past the network, so the virtual clock stands still. The answer may come inside the
    // call or from work the server has posted, which the loop runs up to 100 times. Status 0 means
    // that none came.
    f.memoryServer.server.http(request, [&](server::HttpResponse r) { answer = std::move(r); });
    for (int i = 0; i < 100 && !answer; ++i)
        f.memoryServer.server.runPosted();
    return answer.value_or(server::HttpResponse{0, "", ""});
}

TEST(AdsHttp, AFillSaysWhereItsClickLeads) {
    struct Case {
        const char* clickUrl;
        const char* host;
        const char* target; ///< nullptr: the fill names none
    };
    // A configured https address is used as it is, whatever the host. A javascript: one is not
    // used, and the landing page takes its place. Targets are compared as prefixes, because a
    // landing address goes on with a part that depends on the advert.
    const Case cases[] = {
        {"", "127.0.0.1:8080", "http://127.0.0.1:8080/ads/landing/"}, // the server's own page
        {"", "[::1]:8080", "http://[::1]:8080/ads/landing/"},
        {"", "", nullptr},                         // nothing to build an address from
        {"", "evil.example/\"><script>", nullptr}, // not a host
        {"https://promo.example/x", "127.0.0.1:8080", "https://promo.example/x"},
        {"javascript:alert(1)", "127.0.0.1:8080", "http://127.0.0.1:8080/ads/landing/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.clickUrl) + " / " + c.host);
        // The click address is an option of the server, fixed when it is built, so each case needs
        // its own fixture.
        AdsFixture f({.seed = 7, .clickUrl = c.clickUrl});
        server::HttpRequest fill{"GET", "/ads/fill?format=interstitial&unit=u1", ""};
        // An empty host means that the header is left out altogether, not sent with an empty
        // value.
        if (*c.host != '\0')
            fill.headers.emplace_back("Host", c.host);
        const auto answer = ask(f, fill);
        ASSERT_EQ(answer.status, 200) << answer.body;
        const auto body = nlohmann::json::parse(answer.body);
        if (c.target == nullptr) {
            EXPECT_FALSE(body.contains("target")) << answer.body;
            continue;
        }
        const std::string target = body.value("target", "");
        EXPECT_TRUE(target.starts_with(c.target)) << target;
        // An address outside this server ends the case here, as there is no page to ask for.
        if (target.find("/ads/landing/") == std::string::npos)
            continue;
        // The landing page is this server's, about the advert that was filled.
        const auto page = ask(f, {"GET", target.substr(target.find("/ads/landing/")), ""});
        EXPECT_EQ(page.status, 200);
        // The headline is searched for exactly as the fill's JSON gives it, so the page has to
        // carry it unchanged.
        EXPECT_NE(page.body.find(body["headline"].get<std::string>()), std::string::npos);
    }
    AdsFixture f;
    EXPECT_EQ(ask(f, {"GET", "/ads/landing/nothing", ""}).status, 404);
}

} // namespace
} // namespace net
