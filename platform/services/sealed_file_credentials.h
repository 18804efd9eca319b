#pragma once
// The credential store of the desktop: the password sealed (XSalsa20-Poly1305) with a random key,
// each in its own file that only the user may read or write (mode 0600, folders 0700). The key
// sits in a different folder from the sealed file, so a copy of the game's data folder alone
// does not reveal the password. A file that was changed, or that others may read, is refused.

#include "platform/services/credential_store.h"

#include <filesystem>
#include <string_view>

namespace services {

/// Password sealed in one file with a key kept in another.
class SealedFileCredentials : public CredentialStore {
public:
    SealedFileCredentials(std::filesystem::path sealedFile, std::filesystem::path keyFile);

    /// `$XDG_DATA_HOME/marbolt/<profile>/password.sealed` with its key in
    /// `$XDG_CONFIG_HOME/marbolt/<profile>/password.key` (falling back to ~/.local/share and
    /// ~/.config).
    static SealedFileCredentials forProfile(std::string_view profile);

    bool storePassword(const std::string& password) override;
    std::optional<std::string> readPassword() const override;
    void deletePassword() override;

    const std::filesystem::path& sealedFile() const { return sealed_; }
    const std::filesystem::path& keyFile() const { return key_; }

private:
    /// The key, made and written on first use when `create` is set.
    std::optional<std::string> loadKey(bool create) const;

    std::filesystem::path sealed_;
    std::filesystem::path key_;
};

} // namespace services
