#pragma once
// The guest account's identity on this device: its identifier and its first name.

#include <string>

namespace engine {
class Random;
class Settings;
} // namespace engine

namespace login {

/// A random GUID (version 4): 36 characters, 8-4-4-4-12 lower-case hexadecimal digits.
std::string newGuestIdentifier(engine::Random& random);
/// The identifier stored under "unique_identifier"; made, stored and saved at once the first
/// time, so the account survives a crash right after it was created.
std::string guestIdentifier(engine::Settings& settings, engine::Random& random);
/// "Guest" and six digits, each from 0 to 8.
std::string newGuestName(engine::Random& random);

} // namespace login
