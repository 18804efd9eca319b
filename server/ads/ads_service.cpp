/*
 * Answers advert requests from a fixed set of creatives and keeps a short-lived record of each
 * fill, against which later events are judged. A fill draws its outcome at random, stores a serve
 * under a rising serial and hands out an id; the client returns that id with an impression first,
 * then a click or a reward. The picture and landing routes need no serve, only a creative's name.
 * The serves, the picture cache and the generator have no lock, so the handlers and tick must not
 * run at the same time; the counters are atomic and are what the metrics text reads.
 */
#include "server/ads/ads_service.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "server/ads/house_creative.h"
#include "server/social/url_form.h"

namespace server::ads {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxServes = 10'000;
constexpr std::size_t kMaxPictures = 64;
constexpr std::size_t kMaxUnitBytes = 128;
constexpr auto kServeLifetime = std::chrono::hours(1);
// A video's clock and the server's differ by the network's delays: a second of slack.
constexpr auto kRewardSlack = std::chrono::seconds(1);

HttpResponse jsonAnswer(int status, const json& body) {
    return {status, "application/json", body.dump()};
}

// The position of a name in kFormatNames becomes the enum value, so the two lists must keep the
// same order. A missing format arrives here as an empty text, matches no name and gives nullopt.
std::optional<AdFormat> formatNamed(std::string_view name) {
    for (std::size_t i = 0; i < kFormatNames.size(); ++i)
        if (name == kFormatNames[i])
            return static_cast<AdFormat>(i);
    return std::nullopt;
}

std::optional<int> parseInt(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "640" passes, while "640px", an empty text and a value too
    // large for int all give nullopt.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

/// A serve's id: its serial, so the map finds it, and a random tail, so ids are not guessed.
std::string serveId(uint64_t serial, uint64_t tail) {
    // The serial is written in decimal and the tail in hexadecimal, so serial 7 with tail 255
    // becomes "7-ff". serialOf relies on the dash between them.
    std::ostringstream out;
    out << serial << '-' << std::hex << tail;
    return out.str();
}

std::optional<uint64_t> serialOf(std::string_view id) {
    uint64_t serial = 0;
    const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), serial);
    // The end is tested before it is read, since a text of digits alone leaves nothing to look at.
    // "7-ff" gives 7 and "7" gives nullopt; the tail is not examined here, so the caller compares
    // the whole id.
    if (ec != std::errc() || end == id.data() + id.size() || *end != '-')
        return std::nullopt;
    return serial;
}

std::size_t slot(AdFormat format) {
    return static_cast<std::size_t>(format);
}

/// An http or https address of printable characters.
bool isWebAddress(std::string_view url) {
    const bool web = url.starts_with("https://") || url.starts_with("http://");
    return web && url.size() <= 512 &&
           std::ranges::all_of(url, [](unsigned char c) { return c > ' ' && c < 0x7f; });
}

/// A Host header as a browser may put it in an address: a name or address and a port.
bool isPlainHost(std::string_view host) {
    // The lambda takes an unsigned char because std::isalnum is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    return !host.empty() && host.size() <= 255 && std::ranges::all_of(host, [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    });
}

} // namespace

AdsService::AdsService(const AdsOptions& options, Metrics& metrics, const Clock& clock)
    : options_(options), clock_(clock),
      random_(options.seed != 0 ? options.seed : std::random_device{}()) {
    // The draws are at least 0 and below 1, so after clamping a rate of 0 means no request and a
    // rate of 1 means every request that reaches the test.
    options_.fillRate = std::clamp(options_.fillRate, 0.0, 1.0);
    options_.failureRate = std::clamp(options_.failureRate, 0.0, 1.0);
    if (!isWebAddress(options_.clickUrl))
        options_.clickUrl.clear(); // a click must never open a file or run another scheme
    // The callback keeps `this`, so the service must stay alive and in place for as long as the
    // metrics may be rendered.
    metrics.addSection([this] { return renderMetrics(); });
}

void AdsService::addRoutes(HttpRoutes& routes) {
    routes.add("/ads/fill",
               [this](const HttpRequest& r, const HttpResponder& respond) { fill(r, respond); });
    // The handler cuts this prefix off the path by its length, so the text here and the one in
    // creativePicture must change together. The landing route has the same tie.
    routes.add("/ads/creative/", [this](const HttpRequest& r, const HttpResponder& respond) {
        creativePicture(r, respond);
    });
    routes.add("/ads/landing/", [this](const HttpRequest& r, const HttpResponder& respond) {
        landingPage(r, respond);
    });
    routes.add("/ads/event",
               [this](const HttpRequest& r, const HttpResponder& respond) { event(r, respond); });
}

void AdsService::tick(Time now) {
    // Serials rise with each fill, so the first entry is the oldest and the loop can stop at the
    // first one still young enough. A serve exactly an hour old stays.
    while (!serves_.empty() && now - serves_.begin()->second.filledAt > kServeLifetime)
        serves_.erase(serves_.begin());
}

void AdsService::fill(const HttpRequest& request, const HttpResponder& respond) {
    if (request.method != "GET")
        return respond({405, "text/plain", "only GET\n"});
    const auto query = social::UrlForm::ofTarget(request.target);
    const auto format = formatNamed(query.get("format").value_or(""));
    if (!format)
        return respond(jsonAnswer(400, {{"error", "bad_format"}}));
    // The unit is only checked for presence and length; it affects neither the draw nor the stored
    // serve.
    const auto unit = query.get("unit").value_or("");
    if (unit.empty() || unit.size() > kMaxUnitBytes)
        return respond(jsonAnswer(400, {{"error", "bad_unit"}}));

    // Two draws for every request, whatever the first gives: a seed repeats the same outcomes.
    std::uniform_real_distribution<double> share(0.0, 1.0);
    const double failureDraw = share(random_);
    const double fillDraw = share(random_);
    const auto creatives = houseCreatives();
    // The creative and the tail are also drawn before either early return, so a failed or unfilled
    // request moves the generator on as far as a filled one. Requests refused with 400 or 405 draw
    // nothing.
    const auto& creative = creatives[random_() % creatives.size()];
    const uint64_t tail = random_();
    // Failure is decided first, and the fill rate shares out only what is left: with a failure
    // rate of 0.2 and a fill rate of 0.5, about 20% fail, 40% are filled and 40% get no advert.
    if (failureDraw < options_.failureRate) {
        ++counts_.failed[slot(*format)];
        return respond(jsonAnswer(503, {{"error", "internal_error"}}));
    }
    if (fillDraw >= options_.fillRate) {
        ++counts_.unfilled[slot(*format)];
        return respond({204, "application/json", ""});
    }
    ++counts_.filled[slot(*format)];
    const uint64_t serial = nextSerial_++;
    const std::string id = serveId(serial, tail);
    serves_[serial] = Serve{id, *format, std::string(creative.id), clock_.now()};
    // The new serve has the highest serial, so it is the last in the map and an older one is
    // dropped in its place.
    while (serves_.size() > kMaxServes)
        serves_.erase(serves_.begin());
    const bool fullScreen = *format != AdFormat::Banner;
    json answer = {{"serve", id},
                   {"creative", creative.id},
                   {"format", kFormatNames[slot(*format)]},
                   {"headline", creative.headline},
                   {"body", creative.body},
                   {"action", creative.action},
                   {"image", "/ads/creative/" + std::string(creative.id) + ".png"},
                   {"seconds", *format == AdFormat::Rewarded ? options_.rewardedSeconds : 0},
                   {"closeAfter",
                    fullScreen && *format != AdFormat::AppOpen ? options_.closeAfterSeconds : 0}};
    // An empty target is left out of the answer altogether, so a client must allow for the key
    // being absent.
    if (auto target = clickTarget(request, creative.id); !target.empty())
        answer["target"] = std::move(target);
    respond(jsonAnswer(200, answer));
}

std::string AdsService::clickTarget(const HttpRequest& request, std::string_view creative) const {
    if (!options_.clickUrl.empty())
        return options_.clickUrl;
    // The header comes from the client and goes into an address, so anything but a plain host
    // yields no target. The operator's address, when set, wins before the header is read.
    const auto host = request.header("Host");
    if (!isPlainHost(host))
        return {};
    return "http://" + std::string(host) + "/ads/landing/" + std::string(creative);
}

void AdsService::landingPage(const HttpRequest& request, const HttpResponder& respond) {
    if (request.method != "GET")
        return respond({405, "text/plain", "only GET\n"});
    const HouseCreative* creative =
        findCreative(request.path().substr(std::string_view("/ads/landing/").size()));
    if (!creative)
        return respond({404, "text/plain", "no such advert\n"});
    // The texts are the house's own constants: nothing here comes from a request.
    std::string page = "<!doctype html><html><head><meta charset=\"utf-8\"><title>";
    page.append(creative->headline)
        .append("</title></head><body style=\"font-family:sans-serif;"
                "text-align:center\"><h1>");
    page.append(creative->headline).append("</h1><p>").append(creative->body);
    page.append("</p><img alt=\"\" src=\"/ads/creative/")
        .append(creative->id)
        .append(".png?width=480&amp;height=480\"><p>In the game: <b>")
        .append(creative->action)
        .append("</b></p></body></html>");
    respond({200, "text/html; charset=utf-8", std::move(page)});
}

void AdsService::creativePicture(const HttpRequest& request, const HttpResponder& respond) {
    if (request.method != "GET")
        return respond({405, "text/plain", "only GET\n"});
    std::string_view name = request.path().substr(std::string_view("/ads/creative/").size());
    if (!name.ends_with(".png"))
        return respond({404, "text/plain", "no such creative\n"});
    // Four is the length of ".png", which the test above has just found at the end.
    name.remove_suffix(4);
    const HouseCreative* creative = findCreative(name);
    if (!creative)
        return respond({404, "text/plain", "no such creative\n"});
    const auto query = social::UrlForm::ofTarget(request.target);
    const auto side = [&query](const char* key, int fallback) {
        // The fallback applies before the clamp: a missing, malformed or int-overflowing size
        // becomes 640, while a readable one out of range moves to the nearest limit.
        return std::clamp(parseInt(query.get(key).value_or("")).value_or(fallback),
                          kMinCreativeSide, kMaxCreativeSide);
    };
    const int width = side("width", 640);
    const int height = side("height", 640);
    // Drawing a large picture takes milliseconds on the core's thread: keep the recent ones.
    const auto key = std::string(name) + "/" + std::to_string(width) + "x" + std::to_string(height);
    auto cached = pictures_.find(key);
    if (cached == pictures_.end()) {
        // Room is made before the insert, so the new picture cannot be the one dropped and the
        // cache holds at most kMaxPictures.
        if (pictures_.size() >= kMaxPictures)
            pictures_.erase(pictures_.begin());
        cached =
            pictures_.emplace(key, social::encodePng(drawCreative(*creative, width, height))).first;
    }
    respond({200, "image/png", cached->second, {{"Cache-Control", "public, max-age=86400"}}});
}

void AdsService::event(const HttpRequest& request, const HttpResponder& respond) {
    if (request.method != "POST")
        return respond({405, "text/plain", "only POST\n"});
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so falls into the 400 below. Each key is tested for presence before it is read, because
    // reading a missing key of a const object is undefined.
    const json body = json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("serve") || !body["serve"].is_string() ||
        !body.contains("kind") || !body["kind"].is_string())
        return respond(jsonAnswer(400, {{"error", "bad_request"}}));
    const std::string id = body["serve"];
    const std::string kind = body["kind"];
    // Turning away other kinds here lets the last branch below take whatever is left as a reward.
    if (kind != "impression" && kind != "click" && kind != "reward")
        return respond(jsonAnswer(400, {{"error", "bad_request"}}));
    const auto serial = serialOf(id);
    const auto found = serial ? serves_.find(*serial) : serves_.end();
    // The serial alone would let anyone count for any serve: the whole id must match.
    if (found == serves_.end() || found->second.id != id)
        return respond(jsonAnswer(404, {{"error", "unknown_serve"}}));
    Serve& serve = found->second;
    // A refusal is still a 200, and it leaves the serve and the counters as they were, so a reward
    // sent too early can be sent again later.
    const auto refuse = [&respond](const char* reason) {
        respond(jsonAnswer(200, {{"counted", false}, {"reason", reason}}));
    };
    const auto now = clock_.now();
    if (kind == "impression") {
        if (serve.shown)
            return refuse("repeated");
        serve.shown = true;
        // The reward's wait is measured from this moment, not from the fill, so an advert loaded
        // ahead of time earns nothing while it waits.
        serve.shownAt = now;
        ++counts_.impressions[slot(serve.format)];
    } else if (kind == "click") {
        if (!serve.shown)
            return refuse("not_shown");
        if (serve.clicked)
            return refuse("repeated");
        serve.clicked = true;
        ++counts_.clicks[slot(serve.format)];
    } else {
        if (serve.format != AdFormat::Rewarded)
            return refuse("not_rewarded");
        if (!serve.shown)
            return refuse("not_shown");
        if (serve.rewarded)
            return refuse("repeated");
        // With 15 seconds to run and one of slack, a reward 13.9 seconds after the impression is
        // refused and one at 14 seconds counts.
        if (now - serve.shownAt + kRewardSlack < std::chrono::seconds(options_.rewardedSeconds))
            return refuse("too_early");
        serve.rewarded = true;
        // Only the rewarded format gets this far, so a single total is enough and needs no slot.
        ++counts_.rewards;
    }
    respond(jsonAnswer(200, {{"counted", true}}));
}

std::string AdsService::renderMetrics() const {
    std::ostringstream out;
    const auto family = [&out](const char* name, const char* help) {
        out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << " counter\n";
    };
    family("marbolt_ads_requests_total", "Advert requests by format and outcome.");
    for (std::size_t f = 0; f < kFormatNames.size(); ++f) {
        // The table holds pointers because atomics cannot be copied. Each counter is loaded on its
        // own, so the figures of one rendering may come from slightly different moments.
        const std::pair<const char*, const std::atomic<uint64_t>*> outcomes[] = {
            {"filled", &counts_.filled[f]},
            {"no_fill", &counts_.unfilled[f]},
            {"failed", &counts_.failed[f]}};
        for (const auto& [outcome, count] : outcomes)
            out << "marbolt_ads_requests_total{format=\"" << kFormatNames[f] << "\",outcome=\""
                << outcome << "\"} " << count->load() << '\n';
    }
    family("marbolt_ads_impressions_total", "Adverts shown, by format.");
    for (std::size_t f = 0; f < kFormatNames.size(); ++f)
        out << "marbolt_ads_impressions_total{format=\"" << kFormatNames[f] << "\"} "
            << counts_.impressions[f].load() << '\n';
    family("marbolt_ads_clicks_total", "Adverts clicked, by format.");
    for (std::size_t f = 0; f < kFormatNames.size(); ++f)
        out << "marbolt_ads_clicks_total{format=\"" << kFormatNames[f] << "\"} "
            << counts_.clicks[f].load() << '\n';
    family("marbolt_ads_rewards_total", "Rewarded videos watched to the end.");
    out << "marbolt_ads_rewards_total " << counts_.rewards.load() << '\n';
    return out.str();
}

} // namespace server::ads
