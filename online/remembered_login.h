#pragma once
// The e-mail account this device signs in with by itself: the address in the stored settings,
// the password in the protected credential store.

#include <optional>
#include <string>

namespace engine {
class Settings;
}
namespace services {
class CredentialStore;
}

namespace login {

/// An address and its password.
struct EmailCredentials {
    std::string email;
    std::string password;
};

/// The remembered account, or nothing when no address is stored. A password that an old version
/// left in the plain settings under "password" is moved into the credential store first and the
/// plain key deleted; when the store refuses it, the plain key stays so nothing is lost.
std::optional<EmailCredentials> rememberedEmailLogin(engine::Settings& settings,
                                                     services::CredentialStore& credentials);

/// After a successful e-mail login or registration: remembers the address and the password,
/// marks the device as signed in by e-mail and saves the settings.
void rememberEmailLogin(engine::Settings& settings, services::CredentialStore& credentials,
                        const EmailCredentials& account);

/// After a successful guest login: marks the device as signed in as a guest and saves.
void rememberGuestLogin(engine::Settings& settings);

} // namespace login
