/*
 * Polls GameManager's local avatar each frame and writes it to the Image found at start, but only
 * when it is non-empty and differs.
 */
#include "match/own_avatar.h"

#include "core/game_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/image.h"

void OwnAvatar::Start() {
    image_ = gameObject()->getComponent<engine::Image>();
    show();
}

void OwnAvatar::Update() {
    show();
}

void OwnAvatar::show() {
    const engine::Sprite& avatar = GameManager::Instance().avatarMy;
    if (image_ != nullptr && !avatar.empty() && image_->sprite != avatar) {
        image_->sprite = avatar;
    }
}
