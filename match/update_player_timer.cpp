/*
 * Drains the radial picture a little each frame, so fillAmount itself is the clock's state. When
 * it is empty the clock sets GameManager's stopTimer and, in an online match on the player's own
 * clock, has the GUI controller send the finished turn. Pause freezes the fill, and restartTimer
 * refills it and lets it run again.
 */
#include "match/update_player_timer.h"

#include "core/game_manager.h"
#include "core/match_transcript.h"
#include "core/player_object.h"
#include "match/game_gui_controller.h"
#include "platform/engine/app.h"
#include "platform/engine/ui/audio_source.h"
#include "platform/engine/ui/image.h"

#include <algorithm>

namespace {
// Extra seconds a local match adds to a turn.
constexpr float kCueTime = 0;
} // namespace

float UpdatePlayerTimer::fill() const {
    return timer != nullptr ? timer->fillAmount : 1.f;
}

void UpdatePlayerTimer::Update() {
    GameManager& gm = GameManager::Instance();
    // Read anew each frame, so a changed turn length alters the speed of the fill that is left.
    playerTime = gm.playerTime;
    if (paused || timer == nullptr) {
        return;
    }
    const float turn = gm.offlineMode ? playerTime + kCueTime : playerTime;
    // Taken before the drain, so the transcript gets its line only in the frame that reaches zero,
    // not in later frames that find the clock empty.
    const bool running = timer->fillAmount > 0;
    if (turn > 0) {
        // A 0.05 s frame of a 20 s turn takes 0.0025 off the fill; a turn length of zero is kept
        // out of the division.
        timer->fillAmount = std::max(0.f, timer->fillAmount - app().deltaTime() / turn);
    }
    // In a 20 s turn this is the last 5 s; the flag keeps the clip from restarting every frame.
    if (timer->fillAmount < 0.25f && !timeSoundsStarted) {
        if (audio_ == nullptr) {
            audio_ = gameObject()->getComponent<engine::AudioSource>();
        }
        if (audio_ != nullptr && !warningClip.empty()) {
            audio_->clip = warningClip;
            audio_->Play();
        }
        timeSoundsStarted = true;
    }
    if (timer->fillAmount <= 0) {
        if (running) {
            // Only the clock of the seat on turn runs.
            match_transcript::add([&] {
                const auto& seat = gm.currentPlayer;
                return "clock ran out: " + (seat != nullptr ? seat->id : std::string("?"));
            });
        }
        stopWarning();
        gm.stopTimer = true;
        if (!gm.offlineMode && myTimer && GUIController != nullptr) {
            if (auto* gui = GUIController->getComponent<GameGUIController>()) {
                gui->SendFinishTurn();
            }
        }
    }
}

void UpdatePlayerTimer::stopWarning() {
    if (audio_ != nullptr) {
        audio_->Stop();
    }
}

void UpdatePlayerTimer::OnDisable() {
    if (timer != nullptr) {
        timer->fillAmount = 1;
    }
    paused = false;
    stopWarning();
    timeSoundsStarted = false;
}

void UpdatePlayerTimer::Pause() {
    paused = true;
    stopWarning();
}

void UpdatePlayerTimer::restartTimer() {
    paused = false;
    if (timer != nullptr) {
        timer->fillAmount = 1;
    }
}
