#pragma once
// Pictures downloaded by address (profile pictures of the social network): fetched once per
// address, decoded, kept, and handed to the game as sprites. Every answer is delivered on the
// main thread inside a frame, like every other service callback, and only while the component
// that asked still lives.

#include "platform/engine/component.h"
#include "platform/engine/picture_fetcher.h"
#include "platform/engine/pictures/picture_pixels.h"
#include "platform/engine/ref.h"
#include "platform/engine/ui/image.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class App;

/// Why a picture did not come.
enum class PictureFailure { None, Unreachable, HttpError, NotAnImage, TooLarge };

/// The outcome of one load: a sprite to draw, or why there is none.
struct PictureResult {
    Sprite sprite;
    PictureFailure failure = PictureFailure::None;
    std::string detail; ///< for the log
    bool ok() const { return failure == PictureFailure::None; }
};

/// What a download may cost.
struct PictureLimits {
    std::size_t maxBytes = 2 * 1024 * 1024;
    int maxSide = 1024;
};

/// Downloads, decodes and keeps pictures by address.
class PictureDownloads {
public:
    using Done = std::function<void(const PictureResult&)>;

    explicit PictureDownloads(std::unique_ptr<PictureFetcher> fetcher, PictureLimits limits = {});

    /// Asks for the picture at `url`; `done` runs once in a later frame, unless `owner` (when
    /// given) is destroyed first. A picture already here or on its way is not fetched again.
    void load(const std::string& url, Component* owner, Done done);
    /// Delivers what arrived; the device calls it once per frame.
    void service();

    /// The pixels behind a sprite this service handed out, or null.
    const PicturePixels* pixels(std::string_view spriteKey) const;
    /// True for the sprite keys this service hands out.
    static bool isDownloadedKey(std::string_view spriteKey);
    /// Fetches started so far.
    int fetches() const { return fetches_; }

private:
    struct Waiter {
        Ref<Component> owner;
        bool owned = false;
        Done done;
    };
    struct Entry {
        std::string key;
        bool arrived = false; ///< the picture is here
        std::vector<Waiter> waiters;
    };

    void finish(const std::string& url, const PictureResult& result);
    PictureResult resultOf(const PictureFetcher::Answer& answer, const std::string& key);

    std::unique_ptr<PictureFetcher> fetcher_;
    PictureLimits limits_;
    std::map<std::string, Entry> byUrl_;
    std::map<std::uint64_t, std::string> inFlight_;
    std::map<std::string, PicturePixels, std::less<>> pictures_;
    /// Answers for pictures already here, handed out in the next frame.
    std::vector<std::pair<Waiter, PictureResult>> due_;
    std::uint64_t nextId_ = 1;
    int fetches_ = 0;
};

/// Registers the service under its type (App::service<PictureDownloads>) and services it at the
/// start of every frame.
void registerPictureDownloads(App& app, const std::shared_ptr<PictureDownloads>& downloads);

} // namespace engine
