#pragma once
// What the backend accepts from a player: e-mail addresses, passwords, display names, profile
// keys and values. The game checks the same on its side; the server never trusts that it did.

#include <cstddef>
#include <string>
#include <string_view>

namespace server::backend {

/// Sizes the backend enforces.
struct BackendLimits {
    std::size_t minPasswordChars = 6; ///< as the game's registration form
    std::size_t maxPasswordBytes = 256;
    std::size_t maxDisplayNameChars = 25;
    std::size_t maxKeysPerRequest = 32;
    std::size_t maxKeyBytes = 64;
    std::size_t maxValueBytes = 10'000;
    std::size_t maxAccountDataBytes = 100'000; ///< keys and values of one account together
    std::size_t maxCustomIdBytes = 100;
};

/// An address of the form local@domain.tld, at most 254 bytes, no spaces or control
/// characters, one "@", a domain of dot-separated labels.
bool isValidEmail(std::string_view email);
/// The stored form of an address: lower-cased ASCII.
std::string normalisedEmail(std::string_view email);
/// Characters (UTF-8 code points) of a text; invalid UTF-8 counts each bad byte.
std::size_t characterCount(std::string_view text);
/// True for valid UTF-8 without control characters.
bool isPrintableText(std::string_view text);

} // namespace server::backend
