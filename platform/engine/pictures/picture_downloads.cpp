/*
 * Turns picture addresses into sprite keys backed by decoded pixels. A load either queues an
 * answer for a picture already here, joins the waiters of a fetch under way, or starts a new fetch
 * under a fresh id. The per-frame service call hands out the queued answers, then polls the
 * fetcher, matches answers to addresses by id, decodes them and calls the waiters. Callbacks run
 * from that call and not from within a load.
 */
#include "platform/engine/pictures/picture_downloads.h"

#include "platform/engine/app.h"
#include "platform/engine/log.h"

#include <utility>

namespace engine {
namespace {

constexpr std::string_view kKeyPrefix = "download/";

const char* problemText(PictureFailure failure) {
    switch (failure) {
    case PictureFailure::None:
        return "arrived";
    case PictureFailure::Unreachable:
        return "not reached";
    case PictureFailure::HttpError:
        return "refused by the server";
    case PictureFailure::NotAnImage:
        return "not a picture";
    case PictureFailure::TooLarge:
        return "too large";
    }
    return "failed";
}

} // namespace

PictureDownloads::PictureDownloads(std::unique_ptr<PictureFetcher> fetcher, PictureLimits limits)
    : fetcher_(std::move(fetcher)), limits_(limits) {}

void PictureDownloads::load(const std::string& url, Component* owner, Done done) {
    // Whether an owner was given is stored apart, since an empty reference alone cannot tell a
    // destroyed owner from none.
    Waiter waiter{Ref<Component>(owner), owner != nullptr, std::move(done)};
    auto [it, fresh] = byUrl_.try_emplace(url);
    Entry& entry = it->second;
    if (entry.arrived) {
        due_.emplace_back(std::move(waiter), PictureResult{Sprite{entry.key}, {}, {}});
        return;
    }
    entry.waiters.push_back(std::move(waiter));
    if (!fresh) {
        return; // on its way
    }
    const std::uint64_t id = nextId_++;
    // The key comes from the fetch id, so the first fetch gives "download/1". A retry after a
    // failure gets a new id and key.
    entry.key = std::string(kKeyPrefix) + std::to_string(id);
    inFlight_.emplace(id, url);
    ++fetches_;
    if (fetcher_) {
        fetcher_->get(id, url);
    }
}

void PictureDownloads::service() {
    // Taken out first because a callback may call load, which appends to the member list. Such an
    // answer waits for the next call instead of disturbing this loop.
    auto due = std::move(due_);
    due_.clear();
    for (auto& [waiter, result] : due) {
        if (!waiter.owned || waiter.owner) {
            waiter.done(result);
        }
    }
    if (!fetcher_) {
        return;
    }
    std::vector<PictureFetcher::Answer> answers;
    fetcher_->poll(answers);
    for (const PictureFetcher::Answer& answer : answers) {
        const auto it = inFlight_.find(answer.id);
        if (it == inFlight_.end()) {
            continue;
        }
        // The address is moved out before the erase destroys the map node that holds it.
        const std::string url = std::move(it->second);
        inFlight_.erase(it);
        finish(url, resultOf(answer, byUrl_[url].key));
    }
}

PictureResult PictureDownloads::resultOf(const PictureFetcher::Answer& answer,
                                         const std::string& key) {
    if (!answer.reached) {
        return {{}, PictureFailure::Unreachable, answer.error};
    }
    if (answer.status != 200) {
        return {{}, PictureFailure::HttpError, "HTTP " + std::to_string(answer.status)};
    }
    // Checked before decoding, so an oversized body costs no decoding work.
    if (answer.body.size() > limits_.maxBytes) {
        return {{}, PictureFailure::TooLarge, std::to_string(answer.body.size()) + " bytes"};
    }
    DecodedPicture decoded = decodePng(answer.body, limits_.maxSide);
    if (!decoded.picture) {
        return {{},
                decoded.problem == DecodeProblem::TooLarge ? PictureFailure::TooLarge
                                                           : PictureFailure::NotAnImage,
                {}};
    }
    pictures_.insert_or_assign(key, std::move(*decoded.picture));
    return {Sprite{key}, {}, {}};
}

void PictureDownloads::finish(const std::string& url, const PictureResult& result) {
    Entry& entry = byUrl_[url];
    // Moved out before any callback runs: on failure the entry is erased, and a callback may load
    // the same address again, which then starts a new fetch with its own waiters.
    std::vector<Waiter> waiters = std::move(entry.waiters);
    if (result.ok()) {
        entry.arrived = true;
        entry.waiters.clear();
    } else {
        logWarning("Picture " + url + ": " + problemText(result.failure) +
                   (result.detail.empty() ? "" : " (" + result.detail + ")"));
        // A later load tries again: the network may be back by then.
        byUrl_.erase(url);
    }
    for (Waiter& waiter : waiters) {
        if (!waiter.owned || waiter.owner) {
            waiter.done(result);
        }
    }
}

const PicturePixels* PictureDownloads::pixels(std::string_view spriteKey) const {
    const auto it = pictures_.find(spriteKey);
    return it == pictures_.end() ? nullptr : &it->second;
}

bool PictureDownloads::isDownloadedKey(std::string_view spriteKey) {
    return spriteKey.starts_with(kKeyPrefix);
}

// The frame callback holds a shared pointer of its own, so the service lives at least as long as
// that callback.
void registerPictureDownloads(App& app, const std::shared_ptr<PictureDownloads>& downloads) {
    app.setService<PictureDownloads>(downloads);
    app.addFrameService([downloads] { downloads->service(); });
}

} // namespace engine
