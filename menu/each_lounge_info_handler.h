#pragma once
// What the chosen game mode means, shown over the table selector's choices.

#include "platform/engine/component.h"

#include <array>
#include <vector>

namespace engine {
class GameObject;
}

/// The table selector's info panel: ShowInfo shows the rules of the mode GameManager holds in
/// place of the selector's other content, HideInfo brings that content back. Follows a mode
/// changed while it shows, and closes with the selector.
class EachLoungeInfoHandler : public engine::Component {
public:
    /// The panel that carries the mode texts.
    engine::GameObject* Panel = nullptr;
    /// The rules of each mode: [0] Classic, [1] Quick, [2] Master.
    std::array<engine::GameObject*, 3> Modes{};
    /// The content the panel covers; the parts shown when it opens come back when it closes.
    std::vector<engine::GameObject*> AllUI;

    void ShowInfo();
    void HideInfo();
    bool infoShown() const;

    void Update() override;
    void OnDisable() override { HideInfo(); }

private:
    void showModeTexts();
    std::vector<engine::GameObject*> covered_;
    int shownMode_ = -1;
};
