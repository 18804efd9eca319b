/*
 * Keeps one app-wide player of short clips, registered by the first copy to wake. A clip goes to
 * the first idle source, so up to three can overlap.
 */
#include "menu/sound_controller_main_menu.h"

#include "platform/engine/app.h"
#include "platform/engine/ui/audio_source.h"

SoundControllerMainMenu* SoundControllerMainMenu::instance() {
    // Callers must expect null, both without a current app and before a copy has registered.
    engine::App* app = engine::App::currentOrNull();
    return app == nullptr ? nullptr : app->instance<SoundControllerMainMenu>();
}

void SoundControllerMainMenu::Awake() {
    // The one on the surviving sounds object stays; a later scene's copy is on its way out.
    if (instance() == nullptr) {
        app().setInstance(this);
    }
}

void SoundControllerMainMenu::OnDestroy() {
    // A copy that never registered must not clear the survivor's entry when it is destroyed.
    if (app().instance<SoundControllerMainMenu>() == this) {
        app().setInstance<SoundControllerMainMenu>(nullptr);
    }
}

void SoundControllerMainMenu::PlaySoundOnAnimations(const std::string& audioClip) {
    for (engine::AudioSource* source : {AudioSource, audioSource2, audioSource3}) {
        if (source != nullptr && !source->isPlaying()) {
            source->clip = audioClip;
            source->Play();
            return;
        }
    }
}
