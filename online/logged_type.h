#pragma once
// How the device signed in last: the values stored under "LoggedType".

#include <optional>
#include <string>
#include <string_view>

namespace login {

inline constexpr std::string_view kLoggedGuest = "Guest";
inline constexpr std::string_view kLoggedEmail = "EmailAccount";
inline constexpr std::string_view kLoggedSocial = "Facebook";

/// The login the start-up runs by itself.
enum class LoginPath { None, Guest, Email, Social };

/// The path for a stored "LoggedType" value; anything unknown, or nothing, stays on the login
/// screen.
LoginPath loginPathFor(const std::optional<std::string>& loggedType);

} // namespace login
