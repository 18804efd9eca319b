// Passwords, bearer secrets and account ids of the backend.

#include <gtest/gtest.h>
#include <sodium.h>

#include <set>
#include <string>

#include "server/backend/password_hasher.h"
#include "server/backend/secret.h"

namespace {

using namespace server::backend;

// Still argon2id, at the lowest cost it allows, so the table below runs quickly.
const PasswordSettings kCheap{crypto_pwhash_argon2id_MEMLIMIT_MIN,
                              crypto_pwhash_argon2id_OPSLIMIT_MIN};

TEST(Passwords, VerifyAcceptsOnlyTheExactPassword) {
    const PasswordHasher hasher(kCheap);
    // The length is given (6 + 1 + 4 = 11) because the constructor without it would stop at the
    // NUL and store just "secret".
    const std::string withNul("secret\0tail", 11);
    struct Case {
        const char* name;
        std::string stored;
        std::string tried;
        bool accepted;
    };
    // Its partner in the table differs in byte 4096 alone, so a hasher that cut long input short
    // would accept the wrong password.
    const std::string longPassword(4096, 'x');
    // clang-format off
    const Case cases[] = {
        {"same",                       "correct horse", "correct horse", true},
        {"other",                      "correct horse", "correct horsf", false},
        {"prefix",                     "correct horse", "correct",       false},
        {"longer",                     "correct horse", "correct horse ", false},
        {"case",                       "correct horse", "Correct horse", false},
        {"empty tried",                "correct horse", "",              false},
        {"bytes after a NUL count",    withNul,         "secret",        false},
        {"NUL password itself",        withNul,         withNul,         true},
        {"long password",              longPassword,    longPassword,    true},
        {"long password, last differs", longPassword,   longPassword.substr(0, 4095) + "y", false},
        {"utf-8",                      "pässwörd",      "pässwörd",      true},
    };
    // clang-format on
    for (const auto& c : cases) {
        const auto stored = hasher.hash(c.stored);
        ASSERT_TRUE(stored) << c.name;
        EXPECT_EQ(hasher.verify(*stored, c.tried), c.accepted) << c.name;
    }
}

TEST(Passwords, HashesAreSaltedArgon2idStringsWithTheirParameters) {
    const PasswordHasher hasher(kCheap);
    const auto a = hasher.hash("same password");
    const auto b = hasher.hash("same password");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b); // a fresh salt each time
    // The encoded string gives memory in KiB while the setting is in bytes, hence the division.
    // libsodium always uses a single lane, hence p=1.
    const std::string parameters = "$argon2id$v=19$m=" + std::to_string(kCheap.memoryBytes / 1024) +
                                   ",t=" + std::to_string(kCheap.passes) + ",p=1$";
    EXPECT_TRUE(a->starts_with(parameters)) << *a;
    EXPECT_EQ(a->find("same password"), std::string::npos);
}

TEST(Passwords, DamagedOrForeignHashesNeverVerifyAndAskForARehash) {
    const PasswordHasher hasher(kCheap);
    const auto good = *hasher.hash("pw");
    // A valid hash of the right password made with the sibling algorithm, so only the algorithm
    // can be the reason to refuse it. It takes 3 passes because libsodium accepts no fewer for
    // argon2i.
    char argon2i[crypto_pwhash_STRBYTES];
    ASSERT_EQ(
        crypto_pwhash_str_alg(argon2i, "pw", 2, 3, kCheap.memoryBytes, crypto_pwhash_ALG_ARGON2I13),
        0);
    std::string flipped = good;
    // A middle character: the last one also carries padding bits, so changing it may make the
    // text unreadable rather than merely wrong.
    char& middle = flipped[flipped.size() - 10];
    // Picks whichever of the two letters isn't there already, so the text always changes and stays
    // valid base64.
    middle = middle == 'A' ? 'B' : 'A';
    struct Case {
        const char* name;
        std::string stored;
        bool rehash; // the parameters part still reads as current
    };
    // Each entry but the flipped one is unusable as a current hash and so asks for a rehash. The
    // cut at the last '$' keeps the parameters and drops the hash; the NUL replaces the character
    // at index 10, the 'v' of "v=19", and keeps the length.
    const Case cases[] = {
        {"empty", "", true},
        {"plain text", "pw", true},
        {"argon2i", argon2i, true},
        {"one hash character changed", flipped, false},
        {"hash part missing", good.substr(0, good.rfind('$') + 1), true},
        {"NUL inside", good.substr(0, 10) + std::string(1, '\0') + good.substr(11), true},
        {"too long", good + std::string(crypto_pwhash_STRBYTES, 'A'), true},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(hasher.verify(c.stored, "pw")) << c.name;
        EXPECT_EQ(hasher.needsRehash(c.stored), c.rehash) << c.name;
    }
}

TEST(Passwords, DefaultsMeetTheFloorAndCheaperHashesAskForARehash) {
    const PasswordSettings defaults;
    // 19 << 20 is 19 MiB in bytes, or 19922944.
    EXPECT_GE(defaults.memoryBytes, std::size_t{19} << 20);
    EXPECT_GE(defaults.passes, 2u);

    const auto cheap = *PasswordHasher(kCheap).hash("pw");
    const PasswordHasher current(defaults);
    EXPECT_TRUE(current.needsRehash(cheap));
    EXPECT_TRUE(current.verify(cheap, "pw")); // still logs in, then gets rehashed

    // Each setting is raised alone, so a check that compared only memory or only passes would fail
    // one of the expectations below.
    const PasswordSettings morePasses{kCheap.memoryBytes, kCheap.passes + 1};
    const PasswordSettings moreMemory{kCheap.memoryBytes * 2, kCheap.passes};
    EXPECT_FALSE(PasswordHasher(kCheap).needsRehash(cheap));
    EXPECT_TRUE(PasswordHasher(morePasses).needsRehash(cheap));
    EXPECT_TRUE(PasswordHasher(moreMemory).needsRehash(cheap));
}

TEST(Passwords, SettingsOutsideWhatTheAlgorithmAllowsAreRefused) {
    // 1024 bytes is under libsodium's minimum of 8192, while the 2 passes are fine. The next line
    // reverses this with enough memory and no passes, so each bound is tested alone.
    EXPECT_THROW(PasswordHasher({1024, 2}), std::invalid_argument);
    EXPECT_THROW(PasswordHasher({std::size_t{19} << 20, 0}), std::invalid_argument);
}

TEST(Secrets, FreshSecretsAre256RandomBitsInUrlSafeText) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const auto secret = newSecret();
        ASSERT_EQ(secret.size(), kSecretTextLength);
        EXPECT_EQ(secret.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                           "0123456789-_"),
                  std::string::npos)
            << secret;
        unsigned char bits[64];
        std::size_t length = 0;
        // With no end pointer passed, libsodium fails unless the whole text decodes, so success
        // means there are no leftover characters. The 32 bytes are the 256 bits.
        ASSERT_EQ(sodium_base642bin(bits, sizeof bits, secret.data(), secret.size(), nullptr,
                                    &length, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING),
                  0);
        EXPECT_EQ(length, 32u);
        seen.insert(secret);
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(Secrets, AccountIdsAreSixteenUpperCaseHexDigitsUsingTheWholeAlphabet) {
    std::set<char> digits;
    std::set<std::string> ids;
    for (int i = 0; i < 200; ++i) {
        const auto id = newAccountId();
        ASSERT_EQ(id.size(), 16u);
        ASSERT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
        digits.insert(id.begin(), id.end());
        ids.insert(id);
    }
    EXPECT_EQ(digits.size(), 16u); // 3200 draws: every digit shows up unless drawing is broken
    // 16 hex digits hold 64 bits, so a repeat among 200 random ids is practically impossible and
    // would point to a broken generator.
    EXPECT_EQ(ids.size(), 200u);
}

TEST(Secrets, HashIsStableAndDependsOnSecretAndPepper) {
    const auto pepperA = newPepper();
    const auto pepperB = newPepper();
    // Without a pepper the hash depends on the secret alone. The checks below tell this hasher
    // apart from a peppered one, and one pepper from another.
    const SecretHasher plain;
    const SecretHasher peppered(pepperA);
    EXPECT_EQ(plain.hash("ticket"), plain.hash("ticket"));
    EXPECT_EQ(peppered.hash("ticket"), SecretHasher(pepperA).hash("ticket"));
    EXPECT_FALSE(plain.hash("ticket") == plain.hash("ticket2"));
    EXPECT_FALSE(plain.hash("ticket") == peppered.hash("ticket"));
    EXPECT_FALSE(peppered.hash("ticket") == SecretHasher(pepperB).hash("ticket"));
    // Every byte of the secret counts, including the ones after a NUL.
    EXPECT_FALSE(plain.hash(std::string("a\0b", 3)) == plain.hash(std::string("a\0c", 3)));
    // Two hex digits per byte, so the hash is 32 bytes long.
    EXPECT_EQ(plain.hash("x").hex().size(), 64u);
}

// A guest's custom id is found again through its hash alone.
TEST(Secrets, CustomIdIsFoundByItsHash) {
    const SecretHasher hasher(newPepper());
    // Unlike the password hashes there is no random salt here: the same id and pepper give the
    // same hash, and that is what makes a lookup by hash possible. With a new pepper, hashes
    // stored earlier would no longer match.
    const auto stored = hasher.hash("device-7f3a");
    EXPECT_EQ(hasher.hash(std::string("device-7f3a")), stored);
    EXPECT_EQ(stored.hex().find("device"), std::string::npos);
}

} // namespace
