/*
 * Starts the window's animation on every enable, or plays the clip directly when the animator or
 * its state is missing.
 */
#include "match/game_finish_video.h"

#include "menu/sound_controller_main_menu.h"
#include "platform/engine/ui/animator.h"

void GameFinishVideo::OnEnable() {
    if (animator != nullptr && animator->hasState(kState)) {
        animator->Play(kState);
    } else {
        PlaySound(); // a window without its animation still sounds
    }
}

void GameFinishVideo::PlaySound() {
    // Without a sound controller the call does nothing.
    if (SoundControllerMainMenu* sounds = SoundControllerMainMenu::instance()) {
        sounds->PlaySoundOnAnimations(BeepClip);
    }
}
