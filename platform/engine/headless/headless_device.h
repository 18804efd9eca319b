#pragma once
// Device and audio of a headless App: every call is recorded so tests can look at it.

#include "platform/engine/device.h"

#include <algorithm>
#include <string>
#include <vector>

namespace engine {

/// Records vibrations, opened addresses, quit and screenshot requests.
class HeadlessDevice : public Device {
public:
    void vibrate() override { ++vibrations; }
    NetworkReachability reachability() const override { return networkReachability; }
    void openURL(const std::string& url) override { openedUrls.push_back(url); }
    void quit() override { quitRequested = true; }
    void captureScreenshot(const std::string& path) override { screenshots.push_back(path); }

    int vibrations = 0;
    std::vector<std::string> openedUrls;
    std::vector<std::string> screenshots;
    bool quitRequested = false;
    NetworkReachability networkReachability = NetworkReachability::ReachableViaLocalAreaNetwork;
};

/// Records every clip started; clips end at once, loops when they are stopped.
class HeadlessAudio : public AudioOutput {
public:
    struct Played {
        std::string clip;
        float volume;
        bool loop;
    };
    int play(const std::string& clip, float volume, bool loop) override {
        // Only the latest clips are kept, so a long headless run does not grow without end, and
        // few enough that the record stays in the cache a simulated match runs in (a match
        // starts thousands of clips).
        if (played.size() >= kKeptClips) {
            played.erase(played.begin(), played.begin() + kKeptClips / 2);
        }
        played.push_back({clip, volume, loop});
        if (loop) {
            loops_.push_back(voices_ + 1);
        }
        return ++voices_;
    }
    static constexpr std::size_t kKeptClips = 256;
    void stop(int voice) override { std::erase(loops_, voice); }
    /// A loop plays until it is stopped; every other clip has ended already.
    bool isPlaying(int voice) const override {
        return std::ranges::find(loops_, voice) != loops_.end();
    }
    void setVolume(int /*voice*/, float /*volume*/) override {}

    std::vector<Played> played;

private:
    int voices_ = 0;
    std::vector<int> loops_;
};

} // namespace engine
