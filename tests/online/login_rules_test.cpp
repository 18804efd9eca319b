// The device's own sign-in rules: the address form, the registration checks, the guest's
// identifier and name, and which login a stored "LoggedType" starts.

#include "menu/prefs_keys.h"
#include "online/email_address.h"
#include "online/guest_account.h"
#include "online/logged_type.h"
#include "online/registration_input.h"
#include "platform/engine/random.h"
#include "platform/engine/settings.h"

#include <gtest/gtest.h>

#include <set>

namespace {

/// True when `text` has the form of `pattern`, where 'h' stands for a lower-case hexadecimal
/// digit, 'd' for a digit from 0 to 8 and every other character for itself.
bool hasForm(const std::string& text, std::string_view pattern) {
    // Different lengths are refused first, which keeps pattern[i] inside the pattern and rules out
    // a match on a mere beginning.
    if (text.size() != pattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Since 'h' and 'd' are placeholders, a pattern cannot ask for these two letters
        // themselves. In "4hhh" the 4 must be a 4, and the rest may be "0af9" but not "0AF9".
        const bool ok = pattern[i] == 'h'   ? (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')
                        : pattern[i] == 'd' ? c >= '0' && c <= '8'
                                            : c == pattern[i];
        if (!ok) {
            return false;
        }
    }
    return true;
}

// The reason is printed with the address when a case fails, so a row can be found without
// counting.
struct AddressCase {
    const char* address;
    bool valid;
    const char* why;
};

TEST(EmailAddress, AcceptsTheDocumentedFormsAndNothingElse) {
    // Round brackets matter here: they give 24 times 'x', while braces would give a string of two
    // characters.
    const std::string longest(24, 'x');
    const AddressCase cases[] = {
        {"player@example.com", true, "plain"},
        {"a@b.co", true, "shortest last label"},
        {"first.last@mail.example.co.uk", true, "single dots and several labels"},
        {"o'brien+tag@example.org", true, "symbols inside the local part"},
        {"x_Y-z~9@example.com", true, "word characters inside, upper case included"},
        {"1a@example.com", true, "a digit first"},
        {"a@ex_am-ple.c-1", true, "inner labels take word characters; last one inner hyphens"},
        {"a@mail-.example.com", true, "an inner label may end with a hyphen"},
        {"\"quoted string\"@example.com", true, "quoted local part"},
        {"\"with \\\"escaped\\\" quotes\"@example.com", true, "escaped quotes inside"},
        {"\"a\"@b\"@example.com", true, "a later closing quote when the first leaves no domain"},
        {"user@[192.168.0.1]", true, "address literal"},
        {"user@[999.1.22.333]", true, "literal groups are only counted, 1 to 3 digits"},
        {"Player@example.com", false, "upper-case first letter"},
        {"playeR@example.com", false, "upper-case letter before the @"},
        {"a..b@example.com", false, "two dots in a row"},
        {".a@example.com", false, "dot first"},
        {"a.@example.com", false, "dot before the @"},
        {"_a@example.com", false, "underscore first"},
        {"a-@example.com", false, "symbol before the @"},
        {"a b@example.com", false, "space"},
        {"a(b)@example.com", false, "characters outside the list"},
        {"aé@example.com", false, "letters outside ASCII"},
        {"a@b@example.com", false, "second @ outside quotes"},
        {"@example.com", false, "empty local part"},
        {"", false, "empty"},
        {"a@", false, "empty domain"},
        {"a@example", false, "no dot in the domain"},
        {"a@example.c", false, "one-character last label"},
        {"a@example.COM", false, "upper-case last label"},
        {"a@Example.com", false, "inner label starting upper-case"},
        {"a@example.-com", false, "last label starting with a hyphen"},
        {"a@example.com-", false, "last label ending with a hyphen"},
        {"a@example..com", false, "empty label"},
        {"a@.example.com", false, "domain starting with a dot"},
        {"a@-example.com", false, "inner label starting with a hyphen"},
        {"a@example.co_m", false, "underscore in the last label"},
        {"\"unterminated@example.com", false, "no closing quote"},
        {"\"\"@example.com", false, "empty quoted string"},
        {"\"ends escaped\\\"@example.com", false, "closing quote escaped"},
        {"\"line\nbreak\"@example.com", false, "line break in quotes"},
        {"a@[1.2.3]", false, "three literal groups"},
        {"a@[1.2.3.4", false, "unclosed literal"},
        {"a@[1234.1.1.1]", false, "four-digit literal group"},
        {"a@[1.2.3.4]x", false, "text after the literal"},
        {"a@[1.2.3.4].com", false, "a literal is the whole domain"},
        {"a@example.com\n", false, "trailing line break"},
        {"a@example.com ", false, "trailing space"},
    };
    for (const AddressCase& c : cases) {
        EXPECT_EQ(login::isValidEmailAddress(c.address), c.valid) << c.why << ": " << c.address;
    }
    EXPECT_TRUE(login::isValidEmailAddress("a@example." + longest)) << "24-character last label";
    EXPECT_FALSE(login::isValidEmailAddress("a@example." + longest + "x")) << "25 characters";
}

TEST(RegistrationInput, ChecksAddressPasswordLengthAndNickname) {
    struct Case {
        login::RegistrationInput input;
        bool valid = false;
        const char* why = "";
    };
    // The password needs six UTF-16 units, and the two symbol cases tell this apart from other
    // ways of counting. The check mark takes three bytes in UTF-8, so its password has 7 bytes but
    // only 5 units and fails. The emoji takes two units, so its password has 5 characters but 6
    // units and passes.
    const Case cases[] = {
        {{"player@example.com", "secret", "Pat"}, true, "six characters"},
        {{"player@example.com", "12345", "Pat"}, false, "five characters"},
        {{"player@example.com", "secret", ""}, false, "empty nickname"},
        {{"Player@example.com", "secret", "Pat"}, false, "address starting upper-case"},
        {{"player@example", "secret", "Pat"}, false, "address without a last label"},
        {{"player@example.com", "ab✓de", "Pat"}, false, "five characters of the basic plane"},
        {{"player@example.com", "ab😀de", "Pat"}, true, "an emoji counts two UTF-16 units"},
        {{"player@example.com", "      ", " "}, true, "spaces count; nothing is trimmed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(login::isValidRegistration(c.input), c.valid) << c.why;
    }
    // The registration dialog shows this text, so the exact wording is checked.
    EXPECT_EQ(login::kInvalidInputText, "Invalid input specified");
}

TEST(GuestAccount, IdentifierIsALowerCaseVersionFourGuid) {
    // A fixed seed makes the run repeatable: a failure comes back with the same identifiers.
    engine::Random random(7);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = login::newGuestIdentifier(random);
        // Stops the test on a wrong length, because id[19] is read below.
        ASSERT_EQ(id.size(), 36u);
        EXPECT_TRUE(hasForm(id, "hhhhhhhh-hhhh-4hhh-hhhh-hhhhhhhhhhhh")) << id;
        // The pattern allows any hexadecimal digit at index 19, the first of the fourth group (8 +
        // 1 + 4 + 1 + 4 + 1 = 19). A version 4 GUID has only 8, 9, a or b there, so this is
        // checked apart.
        EXPECT_NE(std::string_view("89ab").find(id[19]), std::string_view::npos) << id;
        seen.insert(id);
    }
    // The set drops duplicates, so it reaches 200 only when no identifier came up twice.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(GuestAccount, IdentifierIsMadeOnceAndKept) {
    engine::Settings settings;
    engine::Random random(1);
    const std::string first = login::guestIdentifier(settings, random);
    EXPECT_EQ(prefs::read(settings, prefs::kUniqueIdentifier), first);
    // The generator has moved on since the first call, so a second draw would give another
    // identifier; equal values show that the stored one was used.
    EXPECT_EQ(login::guestIdentifier(settings, random), first);

    // Whatever an older version stored stays the account's identity.
    engine::Settings older;
    // Deliberately not in GUID form: a stored value is taken as it is and neither checked nor
    // replaced.
    prefs::write(older, prefs::kUniqueIdentifier, "ABC-legacy");
    EXPECT_EQ(login::guestIdentifier(older, random), "ABC-legacy");
}

TEST(GuestAccount, NameIsGuestAndSixDigitsFromZeroToEight) {
    engine::Random random(3);
    std::set<char> digits;
    // 500 names give 3000 digits for nine possible values, enough for each of them to turn up.
    for (int i = 0; i < 500; ++i) {
        const std::string name = login::newGuestName(random);
        // An ASSERT, as the line below steps five characters into the name and needs its full
        // length.
        ASSERT_TRUE(hasForm(name, "Guestdddddd")) << name;
        // Skips the five letters of "Guest" and collects the six digits after them.
        digits.insert(name.begin() + 5, name.end());
    }
    // Compares in both directions: each digit from 0 to 8 has to occur, and a 9 must not.
    EXPECT_EQ(digits, (std::set<char>{'0', '1', '2', '3', '4', '5', '6', '7', '8'}));
}

TEST(LoggedType, StoredValueChoosesTheStartupLogin) {
    using login::LoginPath;
    // The match is exact. Another case, a trailing space or an empty text starts no login, just
    // like a value that was never stored.
    const std::pair<std::optional<std::string>, LoginPath> cases[] = {
        {std::nullopt, LoginPath::None},    {"Guest", LoginPath::Guest},
        {"EmailAccount", LoginPath::Email}, {"Facebook", LoginPath::Social},
        {"guest", LoginPath::None},         {"", LoginPath::None},
        {"Facebook ", LoginPath::None},
    };
    // The stored value stays optional in the message, so an absent one is printed as "(absent)"
    // and can be told from an empty one.
    for (const auto& [stored, path] : cases) {
        EXPECT_EQ(login::loginPathFor(stored), path) << stored.value_or("(absent)");
    }
}

} // namespace
