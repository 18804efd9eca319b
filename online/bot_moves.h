#pragma once
// The computer players' shared list of dice values and thinking times: drawn once by the
// room's creator, stored in the room as text, read by every device of the match.
//
// Form: 100 dice values 1-6 joined by ",", then ";", then 100 delays in seconds with a dot as
// decimal separator joined by ",".

#include <string>
#include <string_view>

namespace engine {
class Random;
}

/// Draws a new bot move list with the device's generator; delays between max(t/10, 1.5) and
/// t * 0.125 for the turn length t.
std::string generateBotMoves(engine::Random& random, float playerTime);

/// Replaces GameManager's botDiceValues and botDelays with the lists parsed from `data`.
/// Returns false, leaving them untouched, when the text is not of the documented form.
bool extractBotMoves(std::string_view data);
