#pragma once
// The device's back key on a screen where it leaves the game.

#include "platform/engine/component.h"

#include <vector>

namespace engine {
class GameObject;
}

/// Quits the app when the back key goes down, unless one of `windowsClosedFirst` is open: then
/// the press closes the last open one, as a player expects of a dialog.
class QuitOnEscapeOrBack : public engine::Component {
public:
    std::vector<engine::GameObject*> windowsClosedFirst;

    void Update() override;
};
