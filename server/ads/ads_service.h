#pragma once
// The house-ads service: fills the game's advert requests with its own creatives, at a fill
// rate and a failure rate the operator sets, and counts what players saw, clicked and earned.
//
// Routes (JSON unless said otherwise):
//   GET  /ads/fill?format=F&unit=U     F: banner, interstitial, rewarded, app_open; U the unit id
//        200 {"serve":S,"creative":C,"format":F,"headline","body","action",
//             "image":"/ads/creative/C.png","target":URL,"seconds":N,"closeAfter":N}
//            target: the page a click opens: the operator's click address, or else this
//            server's landing page of the creative (http://HOST/ads/landing/C, from the
//            request's Host); left out when neither is known
//            seconds: how long a rewarded video runs before it pays (0 for the others);
//            closeAfter: how long a full-screen advert keeps its close button back
//        204 no fill (empty body); 503 {"error":"internal_error"} on a drawn failure;
//        400 {"error":"bad_format"|"bad_unit"}
//   GET  /ads/creative/C.png?width=W&height=H   image/png, 16 to 1024 per side
//   GET  /ads/landing/C   text/html: the creative's page, opened by a click
//   POST /ads/event {"serve":S,"kind":"impression"|"click"|"reward"}
//        200 {"counted":true} or {"counted":false,"reason":R}; R is "repeated" (each kind counts
//        once a serve), "not_shown" (a click or a reward before its impression), "not_rewarded"
//        (a reward of another format) or "too_early" (a reward before the video's seconds);
//        404 {"error":"unknown_serve"}; 400 {"error":"bad_request"}
// A serve is forgotten an hour after its fill, or when 10 000 newer ones push it out.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "server/core/clock.h"
#include "server/core/metrics.h"
#include "server/core/service.h"

namespace server::ads {

/// How often the house fills, how often it fails, and how long its adverts run.
struct AdsOptions {
    double fillRate = 1.0;    ///< share of the requests (that did not fail) that get an advert
    double failureRate = 0.0; ///< share of the requests answered with a server error
    uint64_t seed = 0;        ///< 0: a random seed; any other value repeats the same draws
    int rewardedSeconds = 15;
    int closeAfterSeconds = 5;
    /// Where a click on any advert leads (http or https); empty: the creative's landing page.
    std::string clickUrl{};
};

/// The advert formats the game asks for.
enum class AdFormat { Banner, Interstitial, Rewarded, AppOpen };
inline constexpr std::array<const char*, 4> kFormatNames{"banner", "interstitial", "rewarded",
                                                         "app_open"};

/// The house-ads service: HTTP only.
class AdsService final : public Service {
public:
    AdsService(const AdsOptions& options, Metrics& metrics, const Clock& clock);

    void addRoutes(HttpRoutes& routes) override;
    void tick(Time now) override;

    /// Counters, by format.
    struct Counts {
        std::array<std::atomic<uint64_t>, 4> filled{}, unfilled{}, failed{}, impressions{},
            clicks{};
        std::atomic<uint64_t> rewards{0};
    };
    const Counts& counts() const { return counts_; }

private:
    struct Serve {
        std::string id;
        AdFormat format = AdFormat::Banner;
        std::string creative;
        Time filledAt{0};
        Time shownAt{0};
        bool shown = false, clicked = false, rewarded = false;
    };

    void fill(const HttpRequest& request, const HttpResponder& respond);
    void creativePicture(const HttpRequest& request, const HttpResponder& respond);
    void landingPage(const HttpRequest& request, const HttpResponder& respond);
    /// The address a click on this fill opens, or empty.
    std::string clickTarget(const HttpRequest& request, std::string_view creative) const;
    void event(const HttpRequest& request, const HttpResponder& respond);
    std::string renderMetrics() const;

    AdsOptions options_;
    const Clock& clock_;
    std::mt19937_64 random_;
    Counts counts_;
    std::map<uint64_t, Serve> serves_; ///< by serial, oldest first
    uint64_t nextSerial_ = 1;
    std::map<std::string, std::string> pictures_; ///< PNGs drawn lately, by creative and size
};

} // namespace server::ads
