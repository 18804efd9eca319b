#pragma once
// The checks the registration dialog makes before anything is sent.

#include <cstddef>
#include <string>
#include <string_view>

namespace login {

/// Shown under the registration form when a check fails.
inline constexpr std::string_view kInvalidInputText = "Invalid input specified";
inline constexpr std::size_t kMinimumPasswordLength = 6;

/// Length in UTF-16 code units, as the backend counts it: characters beyond the basic plane
/// count twice.
std::size_t utf16Length(std::string_view utf8);

/// What the registration dialog sends.
struct RegistrationInput {
    std::string email;
    std::string password;
    std::string nickname;
};

/// True when the address has the accepted form, the password has at least six UTF-16 code units
/// and the nickname is not empty.
bool isValidRegistration(const RegistrationInput& input);

} // namespace login
