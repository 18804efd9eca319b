/*
 * Reads service identifiers from environment variables and accepts a value only when its form is
 * right. The path runs from readId through matchesForm to one checker per form; a refused value is
 * logged with the text from describe and replaced by the fallback. The checks look at the spelling
 * only, not at whether the identifier exists. The fallback itself is returned unchecked.
 */
#include "core/deployment_ids.h"

#include "platform/engine/log.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace deployment {
namespace {

bool isHex(char c) {
    // The cast matters because isxdigit is undefined for a negative char.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
bool isUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Needs exactly 22 characters in at least two dot-separated parts, each starting with a letter.
// "com.marbolt.ludoonline" passes with 3 + 1 + 7 + 1 + 10 characters.
bool isPackageName(std::string_view value) {
    constexpr std::size_t kLength = 22;
    if (value.size() != kLength) {
        return false;
    }
    int parts = 0;
    std::size_t start = 0;
    // The bound includes the end, so a trailing dot leads to one more round with an empty part,
    // which is refused.
    while (start <= value.size()) {
        const std::size_t dot = value.find('.', start);
        const std::string_view part = value.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part.empty() || std::isalpha(static_cast<unsigned char>(part.front())) == 0) {
            return false;
        }
        for (char c : part) {
            if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') {
                return false;
            }
        }
        ++parts;
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    return parts >= 2;
}

bool isGuid(std::string_view value) {
    if (value.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
        // 32 digits and 4 dashes make 36 characters; the dashes follow digit groups of 8, 4, 4 and
        // 4. Digits of either case pass.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? value[i] != '-' : !isHex(value[i])) {
            return false;
        }
    }
    return true;
}

bool isWebAddress(std::string_view value) {
    constexpr std::string_view scheme = "https://";
    constexpr std::size_t kLongest = 512;
    if (!value.starts_with(scheme) || value.size() > kLongest) {
        return false;
    }
    const std::string_view rest = value.substr(scheme.size());
    // The host part runs to the first '/', '?' or '#', or to the end when there is none. An '@'
    // inside it is refused, since the text before it would be user information and not the host.
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    const bool printable = std::all_of(value.begin(), value.end(), [](char c) {
        return static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x7f;
    });
    return printable && !host.empty() && host.find('@') == std::string_view::npos;
}

// Each text completes the warning "<variable> is not ..." in readId, so it has to read as a noun
// phrase.
const char* describe(IdForm form) {
    switch (form) {
    case IdForm::PackageName:
        return "a 22-character reverse-domain package name";
    case IdForm::TitleId:
        return "5 upper-case hexadecimal characters";
    case IdForm::Guid:
        return "a GUID (8-4-4-4-12 hexadecimal digits)";
    case IdForm::WebAddress:
        return "an https:// address";
    }
    return "";
}

} // namespace

bool matchesForm(std::string_view value, IdForm form) {
    switch (form) {
    case IdForm::PackageName:
        return isPackageName(value);
    case IdForm::TitleId:
        // Unlike in a GUID, lower-case hexadecimal letters are refused here.
        return value.size() == 5 &&
               std::all_of(value.begin(), value.end(), [](char c) { return isUpperHex(c); });
    case IdForm::Guid:
        return isGuid(value);
    case IdForm::WebAddress:
        return isWebAddress(value);
    }
    return false;
}

std::string readId(const char* variable, IdForm form, std::string_view fallback) {
    const char* value = std::getenv(variable);
    // An empty variable counts as unset and gives the fallback without a warning.
    if (value == nullptr || *value == '\0') {
        return std::string(fallback);
    }
    if (!matchesForm(value, form)) {
        engine::logWarning(std::string(variable) + " is not " + describe(form) +
                           "; using the default");
        return std::string(fallback);
    }
    return value;
}

} // namespace deployment
