/*
 * Checks registration input locally, counting the password's UTF-16 units from its UTF-8 lead
 * bytes without decoding or validating the text.
 */
#include "online/registration_input.h"

#include "online/email_address.h"

namespace login {

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c & 0xC0) == 0x80) {
            continue; // continuation byte
        }
        // A two-byte accented letter counts 1, a four-byte emoji 2.
        units += c >= 0xF0 ? 2 : 1; // four-byte sequences need a surrogate pair
    }
    return units;
}

bool isValidRegistration(const RegistrationInput& input) {
    return isValidEmailAddress(input.email) &&
           utf16Length(input.password) >= kMinimumPasswordLength && !input.nickname.empty();
}

} // namespace login
