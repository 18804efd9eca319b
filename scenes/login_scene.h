#pragma once
// The login scene "Login": the splash and loading screen, the login buttons, the e-mail,
// registration and recovery dialogs, and the persistent login managers.

#include <string_view>

namespace engine {
class App;
}

namespace scenes {

inline constexpr const char* kLoginScene = "Login";

/// Builds the scene's object tree.
void buildLoginScene(engine::App& app);
/// The persistent connection-lost dialog, once per run.
void buildConnectionLost(engine::App& app);

/// The screens the login scene can be opened on for a look at them (screenshots), without
/// signing in: "login", "email", "email-error", "register", "register-error", "recovery",
/// "recovery-sent", "recovery-error", "loading", "lost".
inline constexpr std::string_view kLoginScreens[] = {
    "login",    "email",         "email-error",    "register", "register-error",
    "recovery", "recovery-sent", "recovery-error", "loading",  "lost"};

/// Loads the login scene showing `screen` (one of kLoginScreens); no login starts.
void openLoginScreen(engine::App& app, std::string_view screen);

} // namespace scenes
