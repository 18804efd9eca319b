#pragma once
// Names and keys that put players into the same room: the match key of a random room, the
// code of a private one, and the opponent slot a newcomer takes.

#include "core/enums.h"

#include <string>
#include <vector>

namespace engine {
class Random;
}

/// The random room's "m" property: mode, table kind and stake with nothing between, such as
/// "ClassicTwoPlayer2500". Different stakes never share a key.
std::string matchKey(MyGameMode mode, MyGameType type, int payoutCoins);

/// Eight decimal digits, each drawn on its own, so a code may begin with 0.
std::string drawPrivateRoomCode(engine::Random& random);

/// The lowest free (empty) slot; 0 when none is free.
int firstFreeSlot(const std::vector<std::string>& opponentsIDs);

/// The slot holding `id`, or -1 when no slot does.
int slotOf(const std::vector<std::string>& opponentsIDs, const std::string& id);
