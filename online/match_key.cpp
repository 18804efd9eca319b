/*
 * Builds the strings by which players meet in a room and looks up opponent slots. An empty string
 * in the slot list marks a free seat, and both lookups depend on that.
 */
#include "online/match_key.h"

#include "platform/engine/random.h"

namespace {

const char* modeName(MyGameMode mode) {
    switch (mode) {
    case MyGameMode::Classic:
        return "Classic";
    case MyGameMode::Master:
        return "Master";
    case MyGameMode::Quick:
        return "Quick";
    }
    return "Classic";
}

const char* typeName(MyGameType type) {
    switch (type) {
    case MyGameType::TwoPlayer:
        return "TwoPlayer";
    case MyGameType::FourPlayer:
        return "FourPlayer";
    case MyGameType::Private:
        return "Private";
    }
    return "TwoPlayer";
}

} // namespace

std::string matchKey(MyGameMode mode, MyGameType type, int payoutCoins) {
    // Quick, FourPlayer and 500 give "QuickFourPlayer500".
    return std::string(modeName(mode)) + typeName(type) + std::to_string(payoutCoins);
}

std::string drawPrivateRoomCode(engine::Random& random) {
    std::string code;
    for (int i = 0; i < 8; ++i) {
        code += static_cast<char>('0' + random.range(0, 10));
    }
    return code;
}

int firstFreeSlot(const std::vector<std::string>& opponentsIDs) {
    for (std::size_t i = 0; i < opponentsIDs.size(); ++i) {
        if (opponentsIDs[i].empty()) {
            return static_cast<int>(i);
        }
    }
    // A full list and an empty one also give 0, so the result alone does not prove that the seat
    // is free.
    return 0;
}

int slotOf(const std::vector<std::string>& opponentsIDs, const std::string& id) {
    for (std::size_t i = 0; i < opponentsIDs.size(); ++i) {
        // An empty id would otherwise match the first free seat.
        if (!id.empty() && opponentsIDs[i] == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
