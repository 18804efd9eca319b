// Picture downloads against the real server's social pictures on the in-memory network, on a
// headless device: what arrives, when, on whom, and what is refused.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/app.h"
#include "platform/engine/pictures/picture_downloads.h"
#include "platform/net/bindings.h"
#include "platform/net/ui/picture_fetch.h"
#include "platform/net/url_getter.h"
#include "server/core/log.h"
#include "server/services.h"
#include "server/transport/memory_transport.h"

namespace {

using namespace std::chrono_literals;
// The name under which the server is reached on the in-memory network. The addresses in kRefusals
// spell it out and have to change with it.
constexpr const char* kServer = "marbolt-server";

/// Counts the fetches that reach the network.
class CountingFetcher final : public engine::PictureFetcher {
public:
    // Takes over the inner fetcher but only refers to the counter, which belongs to the fixture
    // and can be read there while the downloads own this object.
    CountingFetcher(std::unique_ptr<engine::PictureFetcher> inner, int& count)
        : inner_(std::move(inner)), count_(count) {}
    void get(std::uint64_t id, const std::string& url) override {
        // Counted before the call is passed on, so a fetch that the inner fetcher refuses or that
        // fails later counts as well.
        ++count_;
        inner_->get(id, url);
    }
    void poll(std::vector<Answer>& out) override { inner_->poll(out); }

private:
    std::unique_ptr<engine::PictureFetcher> inner_;
    int& count_;
};

/// Records the outcomes it is given.
class Asker final : public engine::Component {
public:
    std::vector<engine::PictureResult> results;
    void take(const engine::PictureResult& result) { results.push_back(result); }
};

engine::AppConfig quietConfig() {
    engine::AppConfig config;
    config.deviceName = "pictures";
    config.persistSettings = false;
    return config;
}

struct Fixture {
    explicit Fixture(engine::PictureLimits limits = {}) {
        server::log::setLevel(server::log::Level::Off);
        // Building the downloads, the scenes and the asker happens outside app.step(), so the
        // scope covers the whole constructor.
        engine::App::Scope scope(app);
        // A load passes through the downloads, then the counter, then the HTTP fetcher, and
        // reaches the network through the getter. The counter sits below the downloads, so what
        // they answer from kept pictures is not counted.
        downloads = std::make_shared<engine::PictureDownloads>(
            std::make_unique<CountingFetcher>(
                std::make_unique<net::HttpPictureFetcher>(net::makeMemoryUrlGetter(network)),
                fetchesOnTheWire),
            limits);
        engine::registerPictureDownloads(app, downloads);
        app.scenes().registerScene("One", 0, [](engine::App&) {});
        app.scenes().registerScene("Two", 1, [](engine::App&) {});
        // The scene is loaded and stepped once before the asker is created, so that the asker
        // belongs to "One" and goes when "Two" is loaded.
        app.scenes().LoadScene("One");
        app.step(1.0f / 60);
        asker = app.createObject("Asker")->addComponent<Asker>();
    }

    /// The address of a sandbox identity's picture, as the Graph read gives it.
    std::string pictureOfNewIdentity(int side) {
        // A client of its own, used only to get the address. Its requests do not pass through the
        // counting fetcher, so fetchesOnTheWire stays at 0 here.
        auto social = net::makeMemorySocialClient(network, kServer, "marbolt");
        struct Person final : net::SignInPresenter {
            void showSignIn(const net::SignInChoices& /*choices*/,
                            std::function<void(net::SignInAnswer)> answer) override {
                answer({true, {}, "Pat", {"public_profile"}});
            }
        } person;
        social->setPresenter(&person);
        bool signedIn = false;
        social->logInWithReadPermissions({"public_profile"},
                                         [&](const net::SocialLoginResult&) { signedIn = true; });
        std::optional<std::string> raw;
        // Up to 2000 rounds of 5 ms, or 10 seconds of network time, for the sign-in and the read
        // together.
        for (int i = 0; i < 2000 && !raw; ++i) {
            social->service();
            network.advance(5ms);
            if (signedIn) {
                // Cleared at once so that the read is sent a single time and not in each round
                // until it answers.
                signedIn = false;
                // A side of 120 gives /me?fields=picture.width(120).height(120).
                const std::string query = "/me?fields=picture.width(" + std::to_string(side) +
                                          ").height(" + std::to_string(side) + ")";
                social->graphGet(query,
                                 [&](const net::SocialGraphResult& r) { raw = r.rawResult; });
            }
        }
        const auto answer = nlohmann::json::parse(raw.value_or("{}"), nullptr, false);
        return answer["picture"]["data"].value("url", "");
    }

    void load(const std::string& url, engine::Component* owner) {
        engine::App::Scope scope(app);
        // The callback gets this flag and not the owner pointer, since the owner may be gone by
        // the time an answer comes.
        const bool byAsker = owner != nullptr;
        downloads->load(url, owner, [this, byAsker](const engine::PictureResult& r) {
            if (byAsker) {
                // The reference turns null when the asker is destroyed. A call that comes after
                // that is counted rather than followed, so the test can report it instead of
                // crashing.
                if (!asker) {
                    ++callsOnTheDead;
                    return;
                }
                asker->take(r);
            } else {
                unowned.push_back(r);
            }
        });
    }

    /// Runs frames and the network together.
    void runFor(int frames) {
        // Each round is one frame and then 16 ms of network time, so 60 rounds are about a second.
        // What the network delivers in one round is seen by the app in the next at the earliest.
        engine::App::Scope scope(app);
        for (int i = 0; i < frames; ++i) {
            app.step(1.0f / 60);
            network.advance(16ms);
        }
    }

    // Comes before the server, the app and the downloads that use it, so it is destroyed after
    // them.
    net::MemoryNetwork network{11};
    server::MemoryServer memoryServer{network, kServer, server::Config{}, server::randomKey(),
                                      server::standardServices()};
    engine::App app{quietConfig()};
    std::shared_ptr<engine::PictureDownloads> downloads;
    int fetchesOnTheWire = 0;
    engine::Ref<Asker> asker;
    // Outcomes of loads made without an owner, kept apart from those the asker records.
    std::vector<engine::PictureResult> unowned;
    int callsOnTheDead = 0;
};

TEST(PictureDownloads, APictureArrivesAsASpriteWithItsPixelsInALaterFrame) {
    Fixture f;
    const std::string url = f.pictureOfNewIdentity(120);
    ASSERT_FALSE(url.empty());
    f.load(url, f.asker.get());
    EXPECT_TRUE(f.asker->results.empty()) << "nothing is answered inside load()";
    f.runFor(60);
    ASSERT_EQ(f.asker->results.size(), 1u);
    const engine::PictureResult& result = f.asker->results[0];
    ASSERT_TRUE(result.ok()) << result.detail;
    EXPECT_TRUE(engine::PictureDownloads::isDownloadedKey(result.sprite.key));
    // The sprite carries only a key; the pixels are looked up with it in the downloads.
    const engine::PicturePixels* pixels = f.downloads->pixels(result.sprite.key);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->width, 120);
    EXPECT_EQ(pixels->height, 120);
    // The sandbox draws a coloured disc: the centre is opaque and not black.
    const std::uint32_t centre = pixels->pixels[60 * 120 + 60];
    // Index 60 * 120 + 60 = 7260 is row 60, column 60 of the 120 by 120 picture. The top byte of a
    // pixel is its opacity and the lower 24 bits are its colour.
    EXPECT_EQ(centre >> 24, 0xffu);
    EXPECT_NE(centre & 0xffffffu, 0u);
}

TEST(PictureDownloads, TheSameAddressIsFetchedOnceForEveryoneWhoAsks) {
    Fixture f;
    const std::string url = f.pictureOfNewIdentity(64);
    // Three loads of one address: the first starts the fetch, the second joins it on its way, and
    // the third finds the picture kept.
    f.load(url, f.asker.get());
    f.load(url, nullptr); // while the first is on its way
    f.runFor(60);
    f.load(url, f.asker.get()); // after it arrived
    EXPECT_EQ(f.asker->results.size(), 1u) << "a kept picture still answers in a later frame";
    // A single frame is enough for the kept picture, as nothing has to travel.
    f.runFor(1);
    ASSERT_EQ(f.asker->results.size(), 2u);
    ASSERT_EQ(f.unowned.size(), 1u);
    EXPECT_EQ(f.fetchesOnTheWire, 1);
    // All three answers name the same sprite, so the picture is stored once as well as fetched
    // once.
    EXPECT_EQ(f.unowned[0].sprite, f.asker->results[0].sprite);
    EXPECT_EQ(f.asker->results[0].sprite, f.asker->results[1].sprite);
}

TEST(PictureDownloads, AnAnswerForADestroyedAskerIsDropped) {
    Fixture f;
    const std::string url = f.pictureOfNewIdentity(64);
    f.load(url, f.asker.get());
    {
        engine::App::Scope scope(f.app);
        // No frame has run since load(), so the picture cannot have arrived before the scene is
        // changed.
        f.app.scenes().LoadScene("Two"); // the asker's scene goes before the picture comes
    }
    f.runFor(60);
    // Shows that the asker really was destroyed; otherwise the zero below would prove nothing
    // about dropped answers.
    EXPECT_EQ(f.asker, nullptr);
    EXPECT_EQ(f.callsOnTheDead, 0) << "the callback ran for an object that is gone";
    // The picture is kept all the same: the next asker gets it without a fetch.
    f.load(url, nullptr);
    f.runFor(1);
    ASSERT_EQ(f.unowned.size(), 1u);
    EXPECT_TRUE(f.unowned[0].ok());
    EXPECT_EQ(f.fetchesOnTheWire, 1);
}

struct Refusal {
    const char* name = "";
    // Left empty in a case, this means the default limits, so the refusal has to come from the
    // address alone.
    engine::PictureLimits limits;
    /// Which address to ask for, given a real picture's address.
    std::string (*address)(const std::string& picture) = nullptr;
    engine::PictureFailure failure = engine::PictureFailure::None;
};

// The two limit cases are built so that only one limit can apply to a picture of side 200. The
// first allows 600 bytes but a side of 1024; the second allows 1048576 bytes but a side of 100.
// Both have to end as TooLarge.
const Refusal kRefusals[] = {
    {"unknown identity",
     {},
     [](const std::string&) {
         return std::string("http://marbolt-server/social/picture/nobody?width=50&height=50");
     },
     engine::PictureFailure::HttpError},
    {"not a picture",
     {},
     [](const std::string&) { return std::string("http://marbolt-server/healthz"); },
     engine::PictureFailure::NotAnImage},
    {"body over the byte limit",
     {.maxBytes = 600, .maxSide = 1024},
     [](const std::string& p) { return p; },
     engine::PictureFailure::TooLarge},
    {"side over the limit",
     {.maxBytes = 1 << 20, .maxSide = 100},
     [](const std::string& p) { return p; },
     engine::PictureFailure::TooLarge},
    {"no server there",
     {},
     [](const std::string&) { return std::string("http://elsewhere/social/picture/x"); },
     engine::PictureFailure::Unreachable},
    {"not an http address",
     {},
     [](const std::string&) { return std::string("file:///etc/passwd"); },
     engine::PictureFailure::Unreachable},
};

TEST(PictureDownloads, RefusedPicturesEndInAFailureAndAreTriedAgainLater) {
    for (const Refusal& c : kRefusals) {
        SCOPED_TRACE(c.name);
        Fixture f(c.limits);
        // A picture is made in every case, also where the address ignores it, so that all cases
        // start from the same state.
        const std::string url = c.address(f.pictureOfNewIdentity(200));
        f.load(url, f.asker.get());
        f.runFor(60);
        ASSERT_EQ(f.asker->results.size(), 1u);
        EXPECT_EQ(f.asker->results[0].failure, c.failure);
        EXPECT_TRUE(f.asker->results[0].sprite.empty());
        // A failure is not kept: the next ask fetches again.
        f.load(url, f.asker.get());
        f.runFor(60);
        // Two loads, two fetches. This includes the address that is not http: the downloads pass
        // it on and the fetcher below the counter refuses it.
        EXPECT_EQ(f.fetchesOnTheWire, 2);
    }
}

} // namespace
