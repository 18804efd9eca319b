#pragma once
// One seat panel of the match screen: avatar, name, clock, crown, placement badge and the
// left-the-room marker.

#include "platform/engine/component.h"
#include "platform/engine/ui/image.h"

#include <string>
#include <vector>

namespace engine {
class Text;
class AudioSource;
} // namespace engine

/// A seat panel.
class PlayerAvatarController : public engine::Component {
public:
    engine::Text* Name = nullptr;
    engine::Image* Avatar = nullptr;
    engine::GameObject* Timer = nullptr;
    engine::GameObject* leftRoomObject = nullptr;
    engine::GameObject* MainObject = nullptr;
    engine::GameObject* Crown = nullptr;
    engine::Image* Position = nullptr;
    std::vector<engine::Sprite> PositionSprites;
    std::string PlayerLeftRoomAudio;

    bool Active = true;
    bool finished = false;

    void PlayerLeftRoom();
    void setPositionSprite(int index);
};
