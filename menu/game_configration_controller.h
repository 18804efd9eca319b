#pragma once
// The table selector: rule variant, stake and, for a local match, seats.

#include "core/enums.h"
#include "platform/engine/component.h"
#include "platform/engine/ui/image.h"

#include <array>
#include <vector>

namespace engine {
class GameObject;
class Text;
} // namespace engine

/// Sits on the table selector window; picks what GameManager matches on and starts the table.
class GameConfigrationController : public engine::Component {
public:
    static constexpr int kStakeCount = 8;

    // Scene-set fields; any may stay null.
    engine::Text* TitleText = nullptr;
    engine::Text* bidText = nullptr;
    /// Prize and entry of the chosen stake, under bidText.
    engine::Text* entryText = nullptr;
    /// Highlights of the mode buttons, indexed by MyGameMode value.
    std::array<engine::GameObject*, 3> ModeButtonHighlighters{};
    std::vector<engine::Text*> ModeTextOnEveryLoungeButton;
    /// Mode icons on the stake buttons, parallel to ModeTextOnEveryLoungeButton.
    std::vector<engine::Image*> IconImageMode;
    /// [0] the classic-mode icon, [1] the quick-mode icon.
    std::array<engine::Sprite, 2> IconSpritesMode;
    /// Highlight of each stake button, by stake index.
    std::vector<engine::GameObject*> stakeHighlighters;
    /// Shown only for private tables: joining a friend's room by its code.
    engine::GameObject* privateRoomJoin = nullptr;
    /// Shown only for online tables: the stakes and the chosen stake's row.
    engine::GameObject* stakePart = nullptr;
    /// Shown only for local matches: the seat choice, with its highlights for 2 and 4 seats.
    engine::GameObject* seatPart = nullptr;
    std::array<engine::GameObject*, 2> seatHighlighters{};
    static constexpr std::array<MyGameMode, 3> modes = {MyGameMode::Classic, MyGameMode::Quick,
                                                        MyGameMode::Master};

    int currentBidIndex = 0;
    /// Seats of a local match.
    int localSeats = 4;

    void OnEnable() override;
    void OnDisable() override;

    void UpdateBid(bool changeBidInGM);
    void IncreaseBid();
    void DecreaseBid();
    /// Picks a stake button; the board of the next match takes that stake's look.
    void BidSelection(int index);
    void ChangeGameModeMine(MyGameMode mode);
    void setLocalSeats(int seats);
    /// Starts the table: too few coins show the dialog and change nothing.
    void startGame();
    /// The next private start creates a room rather than joining one.
    void setCreatedProvateRoom();
    void HideThisScreen();

private:
    void showStakeHighlight();
};
