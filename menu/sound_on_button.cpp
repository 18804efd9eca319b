/*
 * Sends click and panel sounds through play(), which needs both a source and a clip name and
 * otherwise stays silent. AddAudioCliptoAudioSource works apart from it, on the source's own clip.
 */
#include "menu/sound_on_button.h"

#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/audio_source.h"
#include "platform/engine/ui/button.h"

void SoundOnButton::Awake() {
    if (auto* button = gameObject()->getComponent<engine::Button>()) {
        // The click clip plays whatever soundType is.
        button->onClick.AddListener([this] {
            if (Canvas != nullptr) {
                play(GenericButtonClip);
            }
        });
    }
}

void SoundOnButton::OnEnable() {
    if (soundType == Sounds::SuccessPanel) {
        play(SuccessClip);
    } else if (soundType == Sounds::FailPanel) {
        play(FailClip);
    }
}

void SoundOnButton::AddAudioCliptoAudioSource() {
    if (Canvas == nullptr) {
        return;
    }
    // For the panel types the source plays the clip it already holds.
    if (soundType == Sounds::GenericButtonClick) {
        Canvas->clip = GenericButtonClip;
    }
    Canvas->Play();
}

void SoundOnButton::play(const std::string& clip) {
    if (Canvas != nullptr && !clip.empty()) {
        Canvas->PlayOneShot(clip);
    }
}
