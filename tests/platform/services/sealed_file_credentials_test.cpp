// The sealed password store on real files: who may read them, and what it refuses to open.

#include "platform/services/sealed_file_credentials.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>

namespace {

using services::SealedFileCredentials;

// Drives a real credential store through storing, reading and deleting, and checks the outcome
// both through its interface and on disk. Small helpers read and overwrite files as raw bytes and
// fetch their permission bits, so a test can inspect or spoil what the store wrote. The fixture
// gives each test its own folder and store. The refusal test depends on its order: store, spoil
// one thing, expect no password, store again, expect it back.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Keeps only the nine permission bits, so the file type does not disturb a comparison with 0600.
// If stat fails, the test records a failure and the zeroed struct yields 0, which matches no mode
// expected here.
unsigned mode(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

class SealedCredentials : public ::testing::Test {
protected:
    // Must stay above the store: members are built in declaration order and the store's paths come
    // from this folder. Destruction runs in reverse, so the store goes while the folder object
    // still exists.
    TempFolder folder;
    // The key and the sealed file in different folders, as on a real device.
    SealedFileCredentials store{folder.path() / "data" / "p" / "password.sealed",
                                folder.path() / "config" / "p" / "password.key"};
};

TEST_F(SealedCredentials, FilesAreTheUsersAloneAndHoldNoPlainPassword) {
    ASSERT_TRUE(store.storePassword("correct horse"));

    EXPECT_EQ(mode(store.sealedFile()), 0600u);
    EXPECT_EQ(mode(store.keyFile()), 0600u);
    EXPECT_EQ(mode(store.sealedFile().parent_path()), 0700u);
    EXPECT_EQ(mode(store.keyFile().parent_path()), 0700u);
    EXPECT_EQ(readAll(store.sealedFile()).find("correct horse"), std::string::npos);
    // The key file is exactly 32 raw bytes. The "different key" case below writes 32 bytes too, so
    // that key is wrong in content and not in size.
    EXPECT_EQ(readAll(store.keyFile()).size(), 32u);
    EXPECT_EQ(store.readPassword(), "correct horse");
}

TEST_F(SealedCredentials, StoreReplacesAndDeleteForgets) {
    // Reading before anything was stored gives nullopt, not an empty password and not an
    // exception.
    EXPECT_EQ(store.readPassword(), std::nullopt);
    store.deletePassword(); // nothing stored: harmless

    ASSERT_TRUE(store.storePassword("first"));
    const std::string firstSeal = readAll(store.sealedFile());
    ASSERT_TRUE(store.storePassword("first"));
    EXPECT_NE(readAll(store.sealedFile()), firstSeal) << "each seal takes a fresh nonce";
    // A different, non-ASCII password replaces the old one, and its UTF-8 bytes must come back
    // unchanged.
    ASSERT_TRUE(store.storePassword("päss wörd ✓"));
    EXPECT_EQ(store.readPassword(), "päss wörd ✓");

    // A second store on the same files (the next start of the game) reads it too.
    const SealedFileCredentials again(store.sealedFile(), store.keyFile());
    EXPECT_EQ(again.readPassword(), "päss wörd ✓");

    store.deletePassword();
    EXPECT_EQ(store.readPassword(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(store.sealedFile()));
}

TEST_F(SealedCredentials, RefusesChangedOrExposedFiles) {
    struct Case {
        const char* what;
        std::function<void(const SealedFileCredentials&)> spoil;
    };
    // Byte 5 lies in the nonce (after the 4-byte header); the last one in the sealed text.
    const auto flipByte = [](const std::filesystem::path& path, bool last) {
        // XOR with 1 turns over the lowest bit, so the byte is sure to differ while the file keeps
        // its length. Index 5 needs a file of at least six bytes.
        std::string content = readAll(path);
        content[last ? content.size() - 1 : 5] ^= 0x01;
        writeAll(path, content);
    };
    const Case cases[] = {
        {"a flipped bit of the sealed text",
         [&](const auto& s) { flipByte(s.sealedFile(), true); }},
        {"a flipped bit of the nonce", [&](const auto& s) { flipByte(s.sealedFile(), false); }},
        {"a cut sealed file",
         [](const auto& s) { writeAll(s.sealedFile(), readAll(s.sealedFile()).substr(0, 20)); }},
        {"another format's header",
         [](const auto& s) {
             // Only the first header byte changes; nonce, sealed text and length stay as stored,
             // so a refusal comes down to the header.
             std::string content = readAll(s.sealedFile());
             content[0] = 'X';
             writeAll(s.sealedFile(), content);
         }},
        {"a different key", [](const auto& s) { writeAll(s.keyFile(), std::string(32, 'k')); }},
        {"a key of the wrong size",
         [](const auto& s) { writeAll(s.keyFile(), readAll(s.keyFile()) + "x"); }},
        {"a missing key", [](const auto& s) { std::filesystem::remove(s.keyFile()); }},
        {"a sealed file others may read",
         [](const auto& s) { ::chmod(s.sealedFile().c_str(), 0644); }},
        {"a key file others may read", [](const auto& s) { ::chmod(s.keyFile().c_str(), 0640); }},
    };
    // All cases share one store, so the recovery at the end of one round is the starting state of
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(store.storePassword("secret"));
        c.spoil(store);
        EXPECT_EQ(store.readPassword(), std::nullopt);
        // Storing again recovers: an untrusted key is replaced by a fresh private one.
        ASSERT_TRUE(store.storePassword("secret"));
        // Counts most after the 0640 case: storing again must leave the key at 0600, not carry the
        // wider mode over.
        EXPECT_EQ(mode(store.keyFile()), 0600u);
        EXPECT_EQ(store.readPassword(), "secret");
    }
}

TEST(SealedCredentialsPaths, ProfileKeepsKeyAndSealInSeparateFolders) {
    TempFolder folder;
    ::setenv("XDG_DATA_HOME", (folder.path() / "share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder.path() / "config").c_str(), 1);
    // Both variables must be set before this call, since the expected paths start from their
    // values and add the profile name.
    const SealedFileCredentials store = SealedFileCredentials::forProfile("alice");
    EXPECT_EQ(store.sealedFile(),
              folder.path() / "share" / "marbolt" / "alice" / "password.sealed");
    EXPECT_EQ(store.keyFile(), folder.path() / "config" / "marbolt" / "alice" / "password.key");
}

} // namespace
