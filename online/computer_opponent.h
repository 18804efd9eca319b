#pragma once
// Who a computer opponent is: the id every device agrees on, and the name and picture that each
// device draws for itself.

#include <string>

namespace engine {
class Random;
}

/// One computer opponent as a device shows it.
struct ComputerOpponent {
    std::string id;      ///< "_BOT" and the slot: the same on every device
    std::string name;    ///< "Guest" and six digits, drawn on this device
    int avatarIndex = 0; ///< one of the built-in pictures but the last
};

/// The computer opponent for `slot`, drawn with the device's generator from `avatarCount`
/// built-in pictures (the last one is never chosen).
ComputerOpponent drawComputerOpponent(int slot, int avatarCount, engine::Random& random);

/// A seat whose id carries the mark of a computer opponent.
bool isComputerId(const std::string& id);
