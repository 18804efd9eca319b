#pragma once
// The player information window: a seat's avatar, name and statistics with the win rate.

#include "platform/engine/component.h"
#include "platform/engine/ui/image.h"

#include <string>

class MyPlayerData;

namespace engine {
class Text;
}

/// The player information window.
class PlayerInfoController : public engine::Component {
public:
    engine::GameObject* window = nullptr;
    engine::Image* avatar = nullptr;
    engine::Text* playername = nullptr;
    engine::Text* TotalEarningsValue = nullptr;
    engine::Text* CurrentMoneyValue = nullptr;
    engine::Text* GamesWonValue = nullptr;
    engine::Text* WinRateValue = nullptr;
    engine::Text* TwoPlayerWinsValue = nullptr;
    engine::Text* FourPlayerWinsValue = nullptr;
    engine::Text* GamesPlayedValue = nullptr;
    engine::GameObject* FourPlayerWinsText = nullptr;
    engine::GameObject* addFriendButton = nullptr;
    engine::GameObject* editProfileButton = nullptr;
    engine::GameObject* EditButton = nullptr;
    int index = 0;
    engine::Sprite defaultAvatar;

    void Awake() override;
    void ShowPlayerInfo(const engine::Sprite& seatAvatar, const std::string& name,
                        const MyPlayerData& data);
    void ShowPlayerInfo(int seatIndex);

    /// "0%" when nothing was played or won, else the rounded percentage (halves to even).
    static std::string winRate(int won, int played);

private:
    void fill(const engine::Sprite& seatAvatar, const std::string& name, const MyPlayerData& data);
};
