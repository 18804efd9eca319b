// Which window events pause the device: leaving the screen or the focus does, coming back resumes
// (the app-open advert and the settings save follow the pause).

#include "platform/engine/sdl/window.h"

#include <gtest/gtest.h>

#include <optional>

namespace engine::sdl {
namespace {

TEST(WindowPause, LeavingTheScreenOrTheFocusPausesAndComingBackResumes) {
    struct Case {
        const char* name = nullptr;
        Uint8 event = 0;
        std::optional<bool> pause;
    };
    const Case cases[] = {
        {"minimised", SDL_WINDOWEVENT_MINIMIZED, true},
        {"hidden", SDL_WINDOWEVENT_HIDDEN, true},
        {"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, true},
        {"restored", SDL_WINDOWEVENT_RESTORED, false},
        {"shown", SDL_WINDOWEVENT_SHOWN, false},
        {"maximised from the task bar", SDL_WINDOWEVENT_MAXIMIZED, false},
        {"focus gained", SDL_WINDOWEVENT_FOCUS_GAINED, false},
        {"moved", SDL_WINDOWEVENT_MOVED, std::nullopt},
        {"pointer left", SDL_WINDOWEVENT_LEAVE, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pauseChangeFor(c.event), c.pause) << c.name;
    }
}

} // namespace
} // namespace engine::sdl
