#pragma once
// Where the device keeps the account password: never in the plain stored settings.

#include <optional>
#include <string>

namespace services {

/// The platform's protected credential storage: one password per device profile.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    /// Replaces the stored password. False (logged) when it could not be stored.
    virtual bool storePassword(const std::string& password) = 0;
    /// The stored password; empty when there is none or it cannot be trusted.
    virtual std::optional<std::string> readPassword() const = 0;
    /// Forgets the password; nothing happens when there is none.
    virtual void deletePassword() = 0;
};

} // namespace services
