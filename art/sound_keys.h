#pragma once
// Names of the game's sounds, for synthesizeSound().

#include <array>
#include <string_view>

namespace art::sound {

inline constexpr std::string_view kDiceRoll = "dice_roll";
inline constexpr std::string_view kStep1 = "step_1"; // step ticks, cycled while a pawn walks
inline constexpr std::string_view kStep2 = "step_2";
inline constexpr std::string_view kStep3 = "step_3";
inline constexpr std::string_view kStep4 = "step_4";
inline constexpr std::string_view kCapture = "capture";
inline constexpr std::string_view kHome = "home"; // a pawn arrives home
inline constexpr std::string_view kWin = "win";
inline constexpr std::string_view kBeep = "beep"; // the result window shows
inline constexpr std::string_view kTurnOther = "turn_other";
inline constexpr std::string_view kTurnMine = "turn_mine";
inline constexpr std::string_view kClockTick = "clock_tick"; // turn clock warning
inline constexpr std::string_view kClick = "click";
inline constexpr std::string_view kPlayerJoined = "player_joined";
inline constexpr std::string_view kPlayerLeft = "player_left";
inline constexpr std::string_view kMessage = "message";

/// The step ticks in the order a walk cycles through them.
inline constexpr std::array<std::string_view, 4> kSteps = {kStep1, kStep2, kStep3, kStep4};

} // namespace art::sound
