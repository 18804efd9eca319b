/*
 * Builds an opponent whose id follows from the slot alone, while its name and picture come from
 * the generator.
 */
#include "online/computer_opponent.h"

#include "platform/engine/random.h"

#include <algorithm>

ComputerOpponent drawComputerOpponent(int slot, int avatarCount, engine::Random& random) {
    ComputerOpponent bot;
    bot.id = "_BOT" + std::to_string(slot);
    bot.name = "Guest" + std::to_string(random.range(100000, 999999));
    // Ten pictures give 0 to 8; a single one still leaves a non-empty range, giving 0.
    bot.avatarIndex = random.range(0, std::max(avatarCount - 1, 1));
    return bot;
}

bool isComputerId(const std::string& id) {
    return id.find("_BOT") != std::string::npos;
}
