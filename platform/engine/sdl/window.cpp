/*
 * Runs an App inside an SDL window: each pass of run() polls events, steps the game and lets
 * drawFrame() build a draw list, which is presented only when something changed or a redraw is
 * forced. There are two output paths, told apart by surface_: an accelerated renderer that
 * presents whole frames, and a software renderer on the window's surface that repaints damaged
 * rectangles and shakes by shifting a saved copy of the frame. Event handlers and device calls
 * leave requests in redraw_, shaking_, quit_ and screenshotPath_ for the loop to act on. Setup
 * goes from SDL to window, renderer and layout.
 */
#include "platform/engine/sdl/window.h"

#include "platform/engine/headless/headless_device.h"
#include "platform/engine/sdl/gl_probe.h"
#include "platform/engine/sdl/mixer_audio.h"
#include "platform/engine/sdl/png_file.h"
#include "platform/engine/ui/input_field.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <stdexcept>

namespace engine::sdl {

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kMaxStepSeconds = 0.25f; // a stalled frame does not jump the game further
constexpr double kShakeSeconds = 0.35;
constexpr float kShakeCanvasUnits = 12;
constexpr float kWheelCanvasUnits = 60;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

/// Device calls carried out by the window.
class WindowDevice : public Device {
public:
    explicit WindowDevice(GameWindow& window) : window_(window) {}
    // A vibration is shown as a shake of the picture; this only starts it, and the frames drawn by
    // run() carry it out.
    void vibrate() override { window_.shake(); }
    NetworkReachability reachability() const override {
        return NetworkReachability::ReachableViaLocalAreaNetwork;
    }
    void openURL(const std::string& url) override {
        if (SDL_OpenURL(url.c_str()) != 0) {
            logWarning(std::string("window: cannot open ") + url + ": " + SDL_GetError());
        }
    }
    void quit() override { window_.requestQuit(); }
    void captureScreenshot(const std::string& path) override { window_.requestScreenshot(path); }

private:
    // Not owned. The App owns this device, so the window's destructor replaces it before the
    // reference can dangle.
    GameWindow& window_;
};

} // namespace

GameWindow::GameWindow(App& app, const AssetSource& assets, WindowOptions options)
    : app_(app), assets_(assets), options_(std::move(options)), pointer_(app),
      opened_(Clock::now()) {
    // Lets the click that gives the window focus also reach the game as a normal press. Both hints
    // are set before SDL_Init so that they are in place when the video system starts.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        throw std::runtime_error(std::string("cannot start the video system: ") + SDL_GetError());
    }
    trace("video system started");
    if (TTF_Init() != 0) {
        throw std::runtime_error(std::string("cannot start the text renderer: ") + TTF_GetError());
    }
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, options_.width, options_.height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) {
        throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    }
    trace("window created");
    createRenderer();
    updateLayout();

    app_.setDevice(std::make_unique<WindowDevice>(*this));
    auto audio = std::make_unique<MixerAudio>(assets_);
    // The App owns the audio object; this is a borrowed pointer for open(), followMasterVolume()
    // and prepareNextClip(). It must not be used once the App has been given another audio
    // backend.
    audio_ = audio.get();
    app_.setAudio(std::move(audio));
    // SDL may start with text input switched on; it stays off here until updateTextInput() finds a
    // focused field.
    SDL_StopTextInput();
    trace("window open, renderer " + rendererName_ + (vsync_ ? " with vsync" : ""));
}

GameWindow::~GameWindow() {
    // The App outlives the window: leave it backends that need no SDL.
    app_.setDevice(std::make_unique<HeadlessDevice>());
    app_.setAudio(std::make_unique<HeadlessAudio>());
    // The painter's textures belong to the renderer and the renderer belongs to the window, so
    // they go in that order, and all of them before SDL_Quit().
    painter_.reset();
    if (still_ != nullptr) {
        SDL_FreeSurface(still_);
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    TTF_Quit();
    SDL_Quit();
}

namespace {

/// True when the GL renderer rasterises on the CPU (a virtual display, no GPU driver).
bool drawsGlInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    // Matches by prefix, so "opengl" and "opengles2" both pass, while a Direct3D or Metal renderer
    // returns false before any GL call is tried.
    if (info.name == nullptr || std::string(info.name).rfind("opengl", 0) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned);
    // Looked up at run time, so nothing here links against GL directly. The call needs a current
    // GL context, which the freshly created renderer provides.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name =
        getString != nullptr ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const std::string gl = reinterpret_cast<const char*>(name);
    return gl.find("llvmpipe") != std::string::npos || gl.find("softpipe") != std::string::npos ||
           gl.find("Software") != std::string::npos;
}

} // namespace

// Tries an accelerated renderer first and falls back to the window surface in each of these cases:
// software was asked for, GL is known beforehand to be emulated, creation failed, or the created
// renderer turns out to be emulated. A choice of "accelerated" switches off both emulation checks,
// but not the fallback after a failed creation.
void GameWindow::createRenderer() {
    // MARBOLT_RENDERER=software skips the GPU; =accelerated keeps GL even when it is emulated.
    const char* wanted = std::getenv("MARBOLT_RENDERER");
    const std::string choice = wanted != nullptr ? wanted : "";
    // On a desktop with no GPU (a virtual display) GL is emulated for sure: skip making a GL
    // context only to find that out and throw it away.
    const std::string video =
        SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    const bool surelyEmulated =
        choice != "accelerated" && (video == "x11" || video == "wayland") &&
        glCertainlyEmulated([](const char* name) { return std::getenv(name); });
    if (surelyEmulated) {
        logInfo("window: no GPU here, GL would be emulated on the CPU; drawing in software");
    }
    if (choice != "software" && !surelyEmulated) {
        renderer_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (renderer_ == nullptr) {
            logInfo(std::string("window: no accelerated renderer (") + SDL_GetError() +
                    "), drawing in software");
        } else if (choice != "accelerated" && drawsGlInSoftware(renderer_)) {
            // Emulated GL redraws and sends the whole window every frame; our own software
            // drawing touches only what changed.
            logInfo("window: GL is emulated on the CPU here, drawing in software");
            // SDL does not allow a window surface together with a renderer made for the same
            // window, so this one must be gone before createSurfaceRenderer() asks for the
            // surface.
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
    }
    if (renderer_ == nullptr) {
        createSurfaceRenderer();
    }
    trace("renderer created");
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    rendererName_ = surface_ ? "software (window surface)" : info.name != nullptr ? info.name : "?";
    // The surface path counts as having no vsync, which makes run() pace its frames with a timer.
    vsync_ = !surface_ && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    painter_ = std::make_unique<Painter>(renderer_, assets_);
}

void GameWindow::createSurfaceRenderer() {
    // The window's own pixels, not a texture of a hidden GL renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The surface belongs to the window and is not freed here. The software renderer keeps drawing
    // into it, so the renderer is only good until a resize replaces the surface.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    renderer_ = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (renderer_ == nullptr) {
        throw std::runtime_error(std::string("cannot draw into the window: ") + SDL_GetError());
    }
    surface_ = true;
}

// Counts from the process start given in the options, not from the opening of the window, so
// startup traces and the screenshot time include the work done before it.
double GameWindow::secondsSinceStart() const {
    return seconds(Clock::now() - options_.processStart);
}

void GameWindow::trace(const std::string& what) {
    if (options_.traceStartup) {
        const double wall =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        std::fprintf(stderr, "startup: %8.1f ms  %s  [wall %.6f]\n", secondsSinceStart() * 1000,
                     what.c_str(), wall);
    }
}

// Called once from the constructor and again on every size change. On the surface path even the
// first call replaces the renderer that createRenderer() has just made.
void GameWindow::updateLayout() {
    if (still_ != nullptr) {
        SDL_FreeSurface(still_); // sized for the old window
        still_ = nullptr;
        shifted_ = false;
    }
    if (surface_ && renderer_ != nullptr) {
        // A resized window has a new surface: a new renderer, and new textures with it.
        painter_.reset();
        // The painter was reset first because its textures must not outlive this renderer; the new
        // painter starts with empty caches.
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        createSurfaceRenderer();
        painter_ = std::make_unique<Painter>(renderer_, assets_);
    }
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    layout_ = CanvasLayout::fit(app_.canvasSize(), w, h);
    // The new layout or surface holds none of the old picture, so the next drawFrame() has to be
    // forced even if the draw list is the same.
    redraw_ = true;
}

// Mouse events come in window units, which differ from pixels on a high-DPI display, so they are
// scaled to pixels before the layout maps them. With a 360x640 window, 720x1280 output pixels and
// a 720x1280 canvas at scale 1, the window point (100, 100) becomes pixel (200, 200) and canvas
// point (200, 1080), as y is flipped.
Vec2 GameWindow::canvasPoint(int windowX, int windowY) const {
    int windowW = 1;
    int windowH = 1;
    int pixelsW = 1;
    int pixelsH = 1;
    SDL_GetWindowSize(window_, &windowW, &windowH);
    SDL_GetRendererOutputSize(renderer_, &pixelsW, &pixelsH);
    const float px = static_cast<float>(windowX) * static_cast<float>(pixelsW) /
                     static_cast<float>(std::max(1, windowW));
    const float py = static_cast<float>(windowY) * static_cast<float>(pixelsH) /
                     static_cast<float>(std::max(1, windowH));
    return layout_.toCanvas(px, py);
}

void GameWindow::shake() {
    if (options_.traceFrames) {
        std::fprintf(stderr, "frame: vibrate\n");
    }
    // A vibration during a running shake restarts it at full strength instead of adding to it.
    shakeStart_ = Clock::now();
    shaking_ = true;
}

// Swings sideways at 23 turns a second and vertically at 17 with half the reach, fading linearly
// to nothing over kShakeSeconds. At scale 1 the offset starts at (0, 6); halfway, at 0.175 s, the
// sideways reach has dropped from 12 pixels to 6.
SDL_FPoint GameWindow::shakeOffset() const {
    if (!shaking_) {
        return {0, 0};
    }
    const double t = seconds(Clock::now() - shakeStart_);
    // The time can run past the end between the check in run() and this call; the clamp keeps the
    // amplitude from going negative.
    const double fade = std::max(0.0, 1 - t / kShakeSeconds);
    const float amplitude = kShakeCanvasUnits * layout_.scale * static_cast<float>(fade);
    return {amplitude * static_cast<float>(std::sin(t * 2 * std::numbers::pi * 23)),
            amplitude * 0.5f * static_cast<float>(std::cos(t * 2 * std::numbers::pi * 17))};
}

// Saves the finished, unshifted frame so that it can be shown at any offset and put back later.
// The copy is reused while the window size stays the same. If it cannot be allocated, still_ stays
// null and showStillFrame() leaves the window unshifted.
void GameWindow::keepStillFrame() {
    SDL_Surface* window = SDL_GetWindowSurface(window_);
    if (window == nullptr) {
        return;
    }
    if (still_ == nullptr || still_->w != window->w || still_->h != window->h) {
        if (still_ != nullptr) {
            SDL_FreeSurface(still_);
        }
        still_ =
            SDL_CreateRGBSurfaceWithFormat(0, window->w, window->h, 32, window->format->format);
        if (still_ == nullptr) {
            return;
        }
        SDL_SetSurfaceBlendMode(still_, SDL_BLENDMODE_NONE);
    }
    // Without blending the pixels are copied exactly, whatever their alpha holds.
    SDL_SetSurfaceBlendMode(window, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(window, nullptr, still_, nullptr);
}

void GameWindow::showStillFrame(SDL_FPoint offset) {
    SDL_Surface* window = SDL_GetWindowSurface(window_);
    if (window == nullptr || still_ == nullptr) {
        return;
    }
    // The strip the frame moves away from shows the window's background.
    SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 16, 18, 24));
    // Offsets are rounded to whole pixels, so (-5.6, 2.4) becomes (-6, 2). A negative position is
    // fine, as the blit clips to the window.
    SDL_Rect to{static_cast<int>(std::lround(offset.x)), static_cast<int>(std::lround(offset.y)),
                still_->w, still_->h};
    SDL_BlitSurface(still_, nullptr, window, &to);
    shifted_ = true;
}

// Undoes showStillFrame(). It has to run before any partial redraw, because the damaged rectangles
// are computed for unshifted pixels; painting them over a shifted frame would leave the rest
// displaced.
void GameWindow::restoreStillFrame() {
    SDL_Surface* window = SDL_GetWindowSurface(window_);
    if (shifted_ && window != nullptr && still_ != nullptr) {
        SDL_BlitSurface(still_, nullptr, window, nullptr);
    }
    shifted_ = false;
}

void GameWindow::updateTextInput() {
    const bool wanted = pointer_.focused() != nullptr;
    // Compares with SDL's own state, so input is started or stopped only on a real change and
    // repeated calls do nothing.
    if (wanted != (SDL_IsTextInputActive() == SDL_TRUE)) {
        wanted ? SDL_StartTextInput() : SDL_StopTextInput();
    }
}

// Maps a window event to the pause state it asks for: true to pause, false to resume, and no value
// for events that say nothing about pausing.
std::optional<bool> pauseChangeFor(Uint8 windowEvent) {
    switch (windowEvent) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_FOCUS_LOST: // a phone's app leaves the screen; here the focus does
        return true;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_FOCUS_GAINED: // a window with the focus is on the screen again
        return false;
    default:
        return std::nullopt;
    }
}

void GameWindow::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        quit_ = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        // SDL sends this for resizes by the user and by the program alike. The separate RESIZED
        // event falls to the default branch, where it has no effect.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            updateLayout();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            redraw_ = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (!options_.pauseWhenUnfocused) {
                break; // several windows side by side: only one can have the focus
            }
            [[fallthrough]];
        default:
            if (const auto pause = pauseChangeFor(event.window.event)) {
                // Minimising a window can bring several pausing events, such as a lost focus as
                // well; the App is told only when the state really changes.
                if (*pause != app_.paused()) {
                    app_.setPaused(*pause);
                }
                // Resuming forces a redraw. Pausing does not, but it keeps a redraw that was
                // already asked for.
                redraw_ = redraw_ || !*pause;
            }
            break;
        }
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        app_.setPaused(true);
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        app_.setPaused(false);
        redraw_ = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) {
            pointer_.press(canvasPoint(event.button.x, event.button.y));
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) {
            pointer_.release(canvasPoint(event.button.x, event.button.y));
            updateTextInput();
        }
        break;
    case SDL_MOUSEMOTION:
        pointer_.move(canvasPoint(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEWHEEL: {
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        // The sign is undone for systems that report a flipped wheel direction, then negated for
        // scroll(). A preciseY of 1 gives -60 canvas units normally and 60 when flipped.
        const float turns =
            event.wheel.preciseY * (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f);
        pointer_.scroll(canvasPoint(x, y), -turns * kWheelCanvasUnits);
        break;
    }
    case SDL_TEXTINPUT:
        pointer_.typeText(event.text.text);
        break;
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            app_.input().pressBack();
            break;
        case SDLK_BACKSPACE:
            pointer_.backspace();
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            pointer_.enter();
            updateTextInput();
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

// Reads only the canvas area, without the bars around it. It must run after drawing and before
// presenting, since the back buffer's content is not guaranteed after SDL_RenderPresent(). On the
// surface path that is also before the shake shift, so the saved picture is still.
bool GameWindow::saveScreenshot(const std::string& path) {
    const SDL_Rect area = layout_.viewport();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(area.w) *
                                      static_cast<std::size_t>(area.h));
    if (SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                             area.w * 4) != 0) {
        logError(std::string("window: cannot read the frame: ") + SDL_GetError());
        return false;
    }
    if (!writePng(path, area.w, area.h, std::move(pixels))) {
        logError("window: cannot write " + path);
        return false;
    }
    logInfo("window: screenshot saved to " + path);
    return true;
}

// Returns true when a frame was presented and false when nothing needed drawing; run() uses the
// answer to tell whether vsync has already done the waiting.
bool GameWindow::drawFrame(bool force) {
    items_ = buildDrawList(app_);
    int outputW = 0;
    int outputH = 0;
    SDL_GetRendererOutputSize(renderer_, &outputW, &outputH);
    const SDL_Rect output{0, 0, outputW, outputH};
    std::vector<SDL_Rect> changed{output};
    // A shaken software frame is drawn still, then shown shifted; the window gets it whole.
    const bool shiftedBefore = shifted_;
    const bool shift = surface_ && shaking_;
    if (surface_) {
        restoreStillFrame(); // what was drawn last, where the damage tracker expects it
        changed = damage_.update(items_, layout_, output, force);
        // A frame with no damage must still go out while shaking, and once more after the shake,
        // when the window shows the shifted copy and only the restored one is right.
        if (changed.empty() && !shift && !shiftedBefore) {
            return false;
        }
    } else {
        const std::uint64_t sig = signature(items_);
        // The signature covers the items and not the shake offset, so run() forces each frame of a
        // shake on this path.
        if (!force && lastSignature_ == sig) {
            return false;
        }
        lastSignature_ = sig;
    }
    const auto started = Clock::now();
    const SDL_FPoint drawnOffset = surface_ ? SDL_FPoint{0, 0} : shakeOffset();
    if (changed.size() == 1 && SDL_RectEquals(&changed[0], &output) == SDL_TRUE) {
        painter_->draw(items_, layout_, drawnOffset);
    } else {
        for (const SDL_Rect& part : changed) {
            painter_->draw(items_, layout_, drawnOffset, &part);
        }
    }
    const auto drawn = Clock::now();
    if (!screenshotPath_.empty()) {
        // The request is taken out and cleared before saving, so it is served once, even when
        // saving fails. The clear() is needed because a moved-from string has no guaranteed
        // content.
        const std::string path = std::move(screenshotPath_);
        screenshotPath_.clear();
        const bool saved = saveScreenshot(path);
        if (quitAfterScreenshot_) {
            exitCode_ = saved ? 0 : 1;
            quit_ = true;
        }
    }
    if (surface_) {
        // SDL may queue draw commands; the flush puts them into the surface before it is copied or
        // sent to the window.
        SDL_RenderFlush(renderer_);
        if (shift) {
            keepStillFrame();
            showStillFrame(shakeOffset());
        }
        // Shifting or unshifting moves pixels everywhere, so the damaged rectangles would not be
        // enough.
        if (shift || shiftedBefore) {
            SDL_UpdateWindowSurface(window_);
        } else {
            SDL_UpdateWindowSurfaceRects(window_, changed.data(), static_cast<int>(changed.size()));
        }
    } else {
        SDL_RenderPresent(renderer_);
    }
    if (options_.traceFrames) {
        int area = 0;
        for (const SDL_Rect& part : changed) {
            area += part.w * part.h;
        }
        std::fprintf(stderr,
                     "frame: items %zu pixels %d step %.2f ms draw %.2f ms present %.2f ms sprites "
                     "%d (%.1f ms)\n",
                     items_.size(), area, lastStepMilliseconds_, seconds(drawn - started) * 1000,
                     seconds(Clock::now() - drawn) * 1000, painter_->stats().spritesRendered,
                     painter_->stats().spriteMilliseconds);
    }
    if (!firstFrameTraced_) {
        firstFrameTraced_ = true;
        trace("first frame on screen (" + std::to_string(items_.size()) + " items)");
        // The sound device opens after the first picture is up; nothing plays before it.
        audio_->open();
        trace("sound device opened");
    }
    // Each milestone is traced once and then removed. They are checked only after a presented
    // frame, so the time noted is that of a picture on screen.
    for (auto it = milestones_.begin(); it != milestones_.end();) {
        if (it->reached(app_)) {
            trace(it->name);
            it = milestones_.erase(it);
        } else {
            ++it;
        }
    }
    return true;
}

int GameWindow::run() {
    auto lastStep = Clock::now();
    while (!quit_) {
        const auto frameStart = Clock::now();
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            handle(event);
        }
        if (quit_) {
            break;
        }
        if (!options_.screenshotPath.empty() && !timedScreenshotTaken_) {
            // screenshotAfter has two meanings. With a screenshotWhen condition it is a deadline:
            // at 5 s the run fails with exit code 3. Without one it is the due time: the first
            // pass at or after 5 s takes the picture.
            const bool late = secondsSinceStart() >= options_.screenshotAfter;
            if (options_.screenshotWhen && late) {
                logError("window: the screen to capture never came");
                exitCode_ = 3;
                break;
            }
            if (options_.screenshotWhen ? options_.screenshotWhen(app_) : late) {
                timedScreenshotTaken_ = true;
                quitAfterScreenshot_ = true;
                // A non-empty path forces drawFrame() in this same pass, which saves the picture,
                // sets the exit code and ends the loop.
                screenshotPath_ = options_.screenshotPath;
            }
        }

        const float delta =
            static_cast<float>(std::min<double>(seconds(frameStart - lastStep), kMaxStepSeconds));
        // Moves on even while the App is paused, so the first step after resuming does not include
        // the pause.
        lastStep = frameStart;
        if (!app_.paused()) {
            app_.step(delta);
        }
        lastStepMilliseconds_ = seconds(Clock::now() - frameStart) * 1000;
        audio_->followMasterVolume(app_.masterVolume);
        if (shaking_ && seconds(Clock::now() - shakeStart_) > kShakeSeconds) {
            shaking_ = false;
            // The accelerated path needs one forced frame to redraw at offset zero; on the surface
            // path drawFrame() sees shifted_ and restores the copy.
            redraw_ = redraw_ || !surface_; // the software frame only moves back
        }
        const bool presented =
            drawFrame(redraw_ || (shaking_ && !surface_) || !screenshotPath_.empty());
        redraw_ = false;
        if (quit_) {
            break;
        }

        // Pacing: the display rate while something animates, otherwise sleep in the event queue.
        const FramePace pace = framePace(app_);
        double wait = 0;
        if (pace.everyFrame || shaking_ || !screenshotPath_.empty()) {
            // A presented frame with vsync has already waited for the display. A skipped frame has
            // not, so it sleeps for what is left of the frame time; otherwise the loop would spin.
            wait =
                presented && vsync_ ? 0 : kDisplayFrameSeconds - seconds(Clock::now() - frameStart);
        } else {
            if (audio_->prepareNextClip()) {
                continue; // warm one sound per idle frame, then look again
            }
            wait = pace.idleWait;
        }
        if (!options_.screenshotPath.empty() && !timedScreenshotTaken_) {
            // Cuts a long idle sleep short so that the screenshot's due time or deadline is not
            // overslept.
            wait = std::min(wait, options_.screenshotAfter - secondsSinceStart());
        }
        // Skips negative and very short waits. The rest is rounded up to whole milliseconds, so
        // 4.2 ms sleeps up to 5. Passing no event pointer leaves the event that ends the sleep in
        // the queue for the next poll.
        if (wait > 0.0005) {
            SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(wait * 1000)));
        }
    }
    return exitCode_;
}

} // namespace engine::sdl
