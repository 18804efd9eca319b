#pragma once
// The menu's way into online matches: the chosen table, the private code entry and the
// matchmaking screen's own buttons, over the matchmaking that the backend manager keeps.

#include "core/enums.h"
#include "platform/engine/component.h"

#include <string>

class MatchmakingRooms;
class MatchmakingScreen;

namespace engine {
class GameObject;
class InputField;
} // namespace engine

/// Starts and leaves searches from the menu scene; lives and dies with the menu.
class MatchmakingMenu : public engine::Component {
public:
    // Scene-set fields
    MatchmakingScreen* screen = nullptr;
    engine::GameObject* notEnoughCoins = nullptr;
    engine::GameObject* codeDialog = nullptr;
    engine::InputField* codeField = nullptr;
    /// Shown when the typed code names no open table.
    engine::GameObject* codeFailed = nullptr;

    void Start() override;
    void OnDestroy() override;

    /// Plays the table the menu chose in GameManager (type, mode, stake): searches a public one,
    /// or opens this player's private table.
    void playChosenTable();
    void openCodeDialog();
    /// Joins the private table named by the code in the dialog's field.
    void joinByCode();
    /// The screen's back button: gives up a public search (3 seconds later, unless someone came).
    void cancelSearch();
    /// The private table's cancel button: leaves the room and returns to the menu.
    void leaveTable();
    /// The private table's start button: its creator starts with whoever is there.
    void startPrivate();

    /// The matchmaking of the signed-in connection; null offline.
    static MatchmakingRooms* matchmaking();

private:
    bool canAfford(int stake) const;
    void openScreen(bool backButton);
    void privateTableFound(int stake);

    bool tableFound_ = false;
};
