/*
 * Makes the identity a guest account starts with: a random identifier kept in the settings, and a
 * display name. guestIdentifier returns the stored identifier if there is one and otherwise has
 * newGuestIdentifier make it, so later calls give the same value.
 */
#include "online/guest_account.h"

#include "menu/prefs_keys.h"
#include "platform/engine/random.h"
#include "platform/engine/settings.h"

#include <array>
#include <cstdint>

namespace login {

std::string newGuestIdentifier(engine::Random& random) {
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        std::uint64_t word = random.next();
        // Takes the lowest byte of the word first; two 64-bit words fill the 16 bytes.
        for (std::size_t j = 0; j < 8; ++j, word >>= 8) {
            bytes[i + j] = static_cast<std::uint8_t>(word);
        }
    }
    // Keeps the low four bits and sets the high four to 4, so 0xab becomes 0x4b.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40); // version 4: random
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80); // the standard variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            id.push_back('-');
        }
        id.push_back(kHex[bytes[i] >> 4]);
        id.push_back(kHex[bytes[i] & 0x0f]);
    }
    return id;
}

std::string guestIdentifier(engine::Settings& settings, engine::Random& random) {
    if (auto stored = prefs::read(settings, prefs::kUniqueIdentifier)) {
        return *stored;
    }
    std::string id = newGuestIdentifier(random);
    prefs::write(settings, prefs::kUniqueIdentifier, id);
    settings.save();
    return id;
}

std::string newGuestName(engine::Random& random) {
    std::string name = "Guest";
    for (int i = 0; i < 6; ++i) {
        name.push_back(static_cast<char>('0' + random.range(0, 9))); // 9 never occurs
    }
    return name;
}

} // namespace login
