#pragma once
// The record of one seat of a match.

#include "core/my_player_data.h"
#include "platform/engine/math.h"
#include "platform/engine/ui/image.h"
#include "platform/net/backend_client.h"

#include <array>
#include <memory>
#include <string>

namespace engine {
class GameObject;
}

/// One seat: who sits there, their skins and profile, and the scene objects of the seat (set by
/// the turn manager). A plain record that lives as long as its match; neither copied nor moved,
/// because a pending profile request refers to it.
class PlayerObject {
public:
    /// Marks a computer player anywhere in a backend id.
    static constexpr std::string_view kBotMarker = "_BOT";

    /// A seat. A computer seat gets a made-up profile at once; a human seat's profile is asked
    /// from the backend and fills `data` when it arrives.
    PlayerObject(std::string name, std::string id, engine::Sprite avatar, int SpriteIndex,
                 int diceSpriteIndex, int subscriptionStatus);
    PlayerObject(const PlayerObject&) = delete;
    PlayerObject& operator=(const PlayerObject&) = delete;

    static bool isBotId(std::string_view id) {
        return id.find(kBotMarker) != std::string_view::npos;
    }

    engine::GameObject* dice = nullptr;
    std::array<engine::GameObject*, 4> pawns{};
    engine::GameObject* homeLockObjects = nullptr;
    bool canEnterHome = false;
    std::string name;
    engine::Sprite avatar;
    std::string id;
    engine::GameObject* timer = nullptr;
    engine::GameObject* AvatarObject = nullptr;
    engine::GameObject* ChatBubble = nullptr;
    engine::GameObject* ChatBubbleText = nullptr;
    engine::GameObject* ChatbubbleImage = nullptr;
    engine::GameObject* mycontentCustomMsg = nullptr;
    MyPlayerData data;
    bool isBot = false;
    int finishedPawns = 0;
    engine::Color color;
    int PawnSpriteIndex = 0;
    int DiceSpriteIndex = 0;
    int SubscriptionStatus = 0;

private:
    void makeBotProfile();
    void requestProfile();

    // The profile answer may come after the seat is gone; the handle drops it then.
    net::BackendRequest profileRequest_;
};
