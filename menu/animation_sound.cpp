/*
 * Hands the clip to the menu's sound controller on every enable.
 */
#include "menu/animation_sound.h"

#include "menu/sound_controller_main_menu.h"

void AnimationSound::OnEnable() {
    if (SoundControllerMainMenu* sounds = SoundControllerMainMenu::instance()) {
        sounds->PlaySoundOnAnimations(clip);
    }
}
