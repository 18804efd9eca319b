#pragma once
// What the game asks of the phone itself: vibration, network reachability, the system browser,
// quitting and screenshots. The headless backend records the calls; the window backend acts.

#include <string>

namespace engine {

/// The device's network state as the game sees it.
enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork
};

/// Device calls of one App.
class Device {
public:
    virtual ~Device() = default;
    virtual void vibrate() = 0;
    virtual NetworkReachability reachability() const = 0;
    virtual void openURL(const std::string& url) = 0;
    virtual void quit() = 0;
    /// Saves the next drawn frame to `path` (a PNG file).
    virtual void captureScreenshot(const std::string& path) = 0;
};

/// Plays sound clips by name; the window backend mixes them, the headless one records them.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    /// Starts `clip` at `volume` (0..1, master volume already applied); returns a voice id.
    virtual int play(const std::string& clip, float volume, bool loop) = 0;
    virtual void stop(int voice) = 0;
    virtual bool isPlaying(int voice) const = 0;
    virtual void setVolume(int voice, float volume) = 0;
};

} // namespace engine
