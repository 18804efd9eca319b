#pragma once
// The one entry through which the menu starts an online table.

#include "core/enums.h"

namespace engine {
class App;
}

namespace menu {

/// Sets the table in GameManager (mode, seat type, stake, seats, online) and hands it to
/// matchmaking (MenuHooks::startMatchmaking). `seats` is 2 or 4; a private table seats 4.
/// The caller has checked the balance.
void startOnlineTable(engine::App& app, MyGameMode mode, int seats, int stake, bool privateTable);

} // namespace menu
