/*
 * Switches a seat panel to its left-the-room look and puts the placement badge on it, skipping
 * parts that are not wired.
 */
#include "match/player_avatar_controller.h"

#include "platform/engine/game_object.h"
#include "platform/engine/ui/audio_source.h"
#include "platform/engine/ui/text.h"

void PlayerAvatarController::PlayerLeftRoom() {
    // A seat that has already finished keeps its panel unchanged when its player goes: no sound,
    // no marker, and Active stays set.
    if (finished) {
        return;
    }
    if (auto* audio = gameObject()->getComponent<engine::AudioSource>();
        audio != nullptr && !PlayerLeftRoomAudio.empty()) {
        audio->PlayOneShot(PlayerLeftRoomAudio);
    }
    Active = false;
    if (Name != nullptr) {
        Name->text.clear();
    }
    if (MainObject != nullptr) {
        MainObject->rect.scale = {0.8f, 0.8f};
    }
    if (leftRoomObject != nullptr) {
        leftRoomObject->SetActive(true);
    }
}

void PlayerAvatarController::setPositionSprite(int index) {
    if (Position == nullptr) {
        return;
    }
    Position->gameObject()->SetActive(true);
    // Places count from 1, so place 1 takes PositionSprites[0]; an index outside the list shows
    // the badge with the sprite it already had.
    if (index >= 1 && index <= static_cast<int>(PositionSprites.size())) {
        Position->sprite = PositionSprites[static_cast<std::size_t>(index - 1)];
    }
}
