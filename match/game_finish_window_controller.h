#pragma once
// The result window: the placed seats in order, then the seats still playing, and the prizes.

#include "platform/engine/component.h"

#include <array>
#include <memory>
#include <vector>

class PlayerObject;

namespace engine {
class Image;
class Text;
} // namespace engine

/// The result window.
class GameFinishWindowController : public engine::Component {
public:
    engine::GameObject* Window = nullptr;
    std::array<engine::GameObject*, 4> AvatarsMain{};
    std::array<engine::Image*, 4> AvatarsImage{};
    std::array<engine::Text*, 4> Names{};
    std::array<engine::GameObject*, 4> Backgrounds{};
    std::array<engine::GameObject*, 4> placeIndicators{};
    std::array<engine::GameObject*, 2> PrizeMainObjects{};
    std::array<engine::Text*, 2> prizeText{};
    /// The match screen's voice-chat panel, hidden with the window.
    engine::GameObject* voicePanel = nullptr;

    void Awake() override;
    void showWindow(const std::vector<std::shared_ptr<PlayerObject>>& playersFinished,
                    const std::vector<std::shared_ptr<PlayerObject>>& otherPlayers, int first,
                    int second);

private:
    void fillRow(std::size_t row, const PlayerObject& seat);
};
