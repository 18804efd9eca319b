#pragma once
// The game window: one App drawn on a portrait canvas scaled to the window, fed with mouse,
// touch and keys, its sounds played and its device calls carried out. Frames run at the display
// rate while something animates; otherwise the window sleeps in the event queue until the next
// due call, a short idle step, or an event.

#include "platform/engine/app.h"
#include "platform/engine/frame_pacing.h"
#include "platform/engine/sdl/damage.h"
#include "platform/engine/sdl/draw_list.h"
#include "platform/engine/sdl/painter.h"
#include "platform/engine/ui/pointer.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::sdl {

class MixerAudio;

/// How the window opens and what it reports.
struct WindowOptions {
    int width = 540;
    int height = 960;
    std::string title = "Marbolt";
    /// Saves the canvas to this PNG file after `screenshotAfter` seconds, then closes.
    std::string screenshotPath;
    double screenshotAfter = 0;
    /// When set, the screenshot waits for the first frame where this holds, and `screenshotAfter`
    /// is how long it may wait (exit code 3 when it never comes).
    std::function<bool(App&)> screenshotWhen;
    /// Prints when startup milestones reach the screen (stderr).
    bool traceStartup = false;
    /// Prints the work time of every drawn frame (stderr).
    bool traceFrames = false;
    /// Losing the focus pauses the device, as a phone's app leaving the screen does. Off for
    /// several devices side by side on one screen, where only one window has the focus.
    bool pauseWhenUnfocused = true;
    /// When the process started, for the startup trace.
    std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();
};

/// A startup moment worth timing: reported once, with the first drawn frame where it holds.
struct Milestone {
    std::string name;
    std::function<bool(App&)> reached;
};

/// What a window event (SDL_WINDOWEVENT_*) means for the App: true pauses it, false resumes it,
/// nullopt neither. Leaving the screen or losing the focus pauses, as a phone's app that goes to
/// the background does; coming back or gaining the focus resumes.
std::optional<bool> pauseChangeFor(Uint8 windowEvent);

/// Owns SDL, the window, its renderer and the App's device and audio backends.
class GameWindow {
public:
    /// Opens the window; throws std::runtime_error when no window can be made. The assets must
    /// outlive the window.
    GameWindow(App& app, const AssetSource& assets, WindowOptions options);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    void addMilestone(Milestone milestone) { milestones_.push_back(std::move(milestone)); }
    /// Runs frames until the window is closed or the game quits; returns the exit code.
    int run();

    // Device calls
    void requestQuit() { quit_ = true; }
    void shake();
    void requestScreenshot(std::string path) { screenshotPath_ = std::move(path); }
    const std::string& rendererName() const { return rendererName_; }

private:
    void handle(const SDL_Event& event);
    Vec2 canvasPoint(int windowX, int windowY) const;
    void createRenderer();
    /// Software drawing straight into the window's surface, sending only what changed.
    void createSurfaceRenderer();
    void updateLayout();
    void updateTextInput();
    bool drawFrame(bool force);
    bool saveScreenshot(const std::string& path);
    void trace(const std::string& what);
    double secondsSinceStart() const;
    SDL_FPoint shakeOffset() const;
    // Software drawing shakes by moving the drawn frame, not by drawing every picture again:
    // the still frame is kept aside, the window shows it shifted.
    void keepStillFrame();
    void showStillFrame(SDL_FPoint offset);
    void restoreStillFrame();

    App& app_;
    const AssetSource& assets_;
    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Painter> painter_;
    MixerAudio* audio_ = nullptr; // owned by the App
    PointerInput pointer_;
    CanvasLayout layout_;
    std::string rendererName_;
    bool vsync_ = false;
    bool surface_ = false; // software drawing into the window surface
    DamageTracker damage_;

    std::vector<DrawItem> items_;
    std::optional<std::uint64_t> lastSignature_;
    bool redraw_ = true;
    bool quit_ = false;
    int exitCode_ = 0;
    std::string screenshotPath_;
    bool quitAfterScreenshot_ = false;
    bool timedScreenshotTaken_ = false;
    std::chrono::steady_clock::time_point shakeStart_{};
    bool shaking_ = false;
    SDL_Surface* still_ = nullptr; // the unshaken frame while the window shows it shifted
    bool shifted_ = false;         // the window surface holds a shifted frame
    std::vector<Milestone> milestones_;
    bool firstFrameTraced_ = false;
    std::chrono::steady_clock::time_point opened_;
    double lastStepMilliseconds_ = 0;
};

} // namespace engine::sdl
