#include "online/remembered_login.h"

#include "menu/prefs_keys.h"
#include "online/logged_type.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/services/credential_store.h"

namespace login {

namespace {

// Moves a plain stored password into the protected store; returns the password either way.
std::optional<std::string> migratePlainPassword(engine::Settings& settings,
                                                services::CredentialStore& credentials) {
    std::optional<std::string> plain = prefs::read(settings, prefs::kLegacyPassword);
    if (!plain) {
        return std::nullopt;
    }
    if (!credentials.storePassword(*plain)) {
        engine::logWarning("Credentials: the stored password stays where it is for now");
        return plain;
    }
    settings.deleteKey(prefs::kLegacyPassword.key);
    settings.save();
    return plain;
}

} // namespace

std::optional<EmailCredentials> rememberedEmailLogin(engine::Settings& settings,
                                                     services::CredentialStore& credentials) {
    std::optional<std::string> email = prefs::read(settings, prefs::kEmailAccount);
    if (!email) {
        return std::nullopt;
    }
    std::optional<std::string> password = migratePlainPassword(settings, credentials);
    if (!password) {
        password = credentials.readPassword();
    }
    // Without a password the login fails and the player types it again.
    return EmailCredentials{std::move(*email), password.value_or("")};
}

void rememberEmailLogin(engine::Settings& settings, services::CredentialStore& credentials,
                        const EmailCredentials& account) {
    prefs::write(settings, prefs::kEmailAccount, account.email);
    if (!credentials.storePassword(account.password)) {
        // Never in the clear: the next start asks for it instead.
        engine::logWarning("Credentials: the password is not remembered on this device");
    }
    settings.deleteKey(prefs::kLegacyPassword.key);
    prefs::write(settings, prefs::kLoggedType, kLoggedEmail);
    settings.save();
}

void rememberGuestLogin(engine::Settings& settings) {
    prefs::write(settings, prefs::kLoggedType, kLoggedGuest);
    settings.save();
}

} // namespace login
