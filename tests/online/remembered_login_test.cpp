// The remembered e-mail account on real files: the address in the settings, the password sealed,
// and the move of a password that an old version left in the clear.

#include "menu/prefs_keys.h"
#include "online/remembered_login.h"
#include "platform/engine/settings.h"
#include "platform/services/sealed_file_credentials.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Checks what is remembered of an e-mail login by writing real files in a temporary folder and
// reading them back. Each test passes a Settings object and a credentials store to the login
// functions, then looks at the returned account, at the settings keys and at the raw bytes of the
// settings file. A second Settings object on the same path plays the next start of the game.
// readAll supplies those bytes unparsed, so a password is found wherever it stands, and gives an
// empty string if the file cannot be opened.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RememberedLogin : public ::testing::Test {
protected:
    // The folder must stay the first member: members are built in order of declaration, and both
    // paths below are made from it. It is also destroyed last, after the store that works inside
    // it.
    TempFolder folder;
    std::filesystem::path settingsFile = folder.path() / "data" / "settings.json";
    services::SealedFileCredentials credentials{folder.path() / "data" / "password.sealed",
                                                folder.path() / "config" / "password.key"};
};

TEST_F(RememberedLogin, NothingWithoutAnAddress) {
    engine::Settings settings(settingsFile);
    EXPECT_EQ(login::rememberedEmailLogin(settings, credentials), std::nullopt);
}

TEST_F(RememberedLogin, SuccessRemembersAccountWithoutAPlainPassword) {
    {
        // The block ends this object's life before the file is read, so what follows depends on
        // the disk and not on values in memory.
        engine::Settings settings(settingsFile);
        login::rememberEmailLogin(settings, credentials, {"pat@example.com", "hunter22"});
    }
    EXPECT_EQ(readAll(settingsFile).find("hunter22"), std::string::npos);

    engine::Settings next(settingsFile); // the next start of the game
    EXPECT_EQ(prefs::read(next, prefs::kLoggedType), "EmailAccount");
    const auto account = login::rememberedEmailLogin(next, credentials);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->email, "pat@example.com");
    EXPECT_EQ(account->password, "hunter22");
}

TEST_F(RememberedLogin, PlainPasswordMovesIntoTheSealedStore) {
    {
        engine::Settings old(settingsFile);
        prefs::write(old, prefs::kEmailAccount, "pat@example.com");
        prefs::write(old, prefs::kLegacyPassword, "hunter22");
        // Saving puts the plain password into the file itself, which is the state the move has to
        // start from.
        old.save();
    }
    engine::Settings settings(settingsFile);
    const auto account = login::rememberedEmailLogin(settings, credentials);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->password, "hunter22");
    EXPECT_FALSE(settings.hasKey(prefs::kLegacyPassword.key));
    EXPECT_EQ(readAll(settingsFile).find("hunter22"), std::string::npos) << "saved at once";
    EXPECT_EQ(credentials.readPassword(), "hunter22");

    // Read again: now from the sealed store.
    EXPECT_EQ(login::rememberedEmailLogin(settings, credentials)->password, "hunter22");
}

TEST_F(RememberedLogin, PlainPasswordStaysWhenTheStoreRefusesIt) {
    // The sealed file's folder cannot be made: a plain file holds its name.
    std::ofstream(folder.path() / "blocked") << "x";
    // Both the sealed file and its key are placed under a path that is a regular file, so neither
    // can be written.
    services::SealedFileCredentials broken{folder.path() / "blocked" / "password.sealed",
                                           folder.path() / "blocked" / "password.key"};
    engine::Settings settings(settingsFile);
    prefs::write(settings, prefs::kEmailAccount, "pat@example.com");
    prefs::write(settings, prefs::kLegacyPassword, "hunter22");

    const auto account = login::rememberedEmailLogin(settings, broken);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->password, "hunter22");
    // The plain copy is the one place that still holds the password here. Removing it before the
    // store has accepted the password would lose the login.
    EXPECT_EQ(prefs::read(settings, prefs::kLegacyPassword), "hunter22");
}

TEST_F(RememberedLogin, AddressWithoutPasswordGivesAnEmptyOne) {
    engine::Settings settings(settingsFile);
    prefs::write(settings, prefs::kEmailAccount, "pat@example.com");
    const auto account = login::rememberedEmailLogin(settings, credentials);
    ASSERT_TRUE(account);
    // An address alone still yields an account, unlike the case without an address, which yields
    // no account. Callers must expect an empty password.
    EXPECT_EQ(account->password, "");
}

} // namespace
