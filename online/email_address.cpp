/*
 * Decides by scanning alone whether a text has the form of an e-mail address. An opening quote
 * selects the quoted form; otherwise the first "@" splits the text into a local part and a domain.
 * The domain is either four digit groups in brackets or labels separated by dots, with a stricter
 * rule for the last label.
 */
#include "online/email_address.h"

namespace login {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLowerAlnum(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z');
}
// Word characters of ASCII; other scripts are not accepted.
bool isWordChar(char c) {
    return isLowerAlnum(c) || (c >= 'A' && c <= 'Z') || c == '_';
}

// Allowed only between the first and last characters of the local part: "a+b" passes, "+ab" and
// "ab+" do not.
constexpr std::string_view kLocalSymbols = "-!#$%&'*+/=?^`{}|~";

bool isUnquotedLocalPart(std::string_view local) {
    if (local.empty() || !isLowerAlnum(local.front()) || !isLowerAlnum(local.back())) {
        return false;
    }
    for (std::size_t i = 1; i < local.size(); ++i) {
        const char c = local[i];
        if (c == '.') {
            if (local[i + 1] == '.') { // the last character is alphanumeric, so i + 1 exists
                return false;
            }
        } else if (!isWordChar(c) && kLocalSymbols.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// One to three digits, then `end`; advances `at` past `end`.
bool digitGroup(std::string_view text, std::size_t& at, char end) {
    std::size_t digits = 0;
    while (at < text.size() && isDigit(text[at]) && digits < 3) {
        ++at;
        ++digits;
    }
    // A fourth digit is left unread, so it stands where `end` is due and the group fails. `at` may
    // have moved by then, so the caller must give up rather than retry.
    if (digits == 0 || at >= text.size() || text[at] != end) {
        return false;
    }
    ++at;
    return true;
}

bool isAddressLiteral(std::string_view domain) {
    std::size_t at = 1; // past '['
    for (int group = 0; group < 4; ++group) {
        if (!digitGroup(domain, at, group < 3 ? '.' : ']')) {
            return false;
        }
    }
    return at == domain.size();
}

// Looser than the last label: after the first character it also takes upper case and "_", and it
// may end in "-".
bool isInnerLabel(std::string_view label) {
    if (label.empty() || !isLowerAlnum(label.front())) {
        return false;
    }
    for (char c : label.substr(1)) {
        if (!isWordChar(c) && c != '-') {
            return false;
        }
    }
    return true;
}

bool isLastLabel(std::string_view label) {
    if (label.size() < 2 || label.size() > 24 || !isLowerAlnum(label.front()) ||
        !isLowerAlnum(label.back())) {
        return false;
    }
    for (char c : label) {
        if (!isLowerAlnum(c) && c != '-') {
            return false;
        }
    }
    return true;
}

bool isDomain(std::string_view domain) {
    if (!domain.empty() && domain.front() == '[') {
        return isAddressLiteral(domain);
    }
    const std::size_t lastDot = domain.rfind('.');
    // At least one dot is required, so a bare host name is refused.
    if (lastDot == std::string_view::npos || !isLastLabel(domain.substr(lastDot + 1))) {
        return false;
    }
    // Labels hold no dots, so the dots split the rest in exactly one way.
    std::string_view rest = domain.substr(0, lastDot);
    for (;;) {
        // For "a.b.com" the rest is "a.b": "a" is checked and dropped with its dot, then "b" is
        // checked and ends the loop. Two dots in a row leave an empty label, which is refused.
        const std::size_t dot = rest.find('.');
        if (!isInnerLabel(rest.substr(0, dot))) {
            return false;
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        rest.remove_prefix(dot + 1);
    }
}

// A quoted local part may hold '"' and '@' itself: any closing quote that is followed by "@" and
// a valid domain will do.
bool isQuotedAddress(std::string_view address) {
    // Starting at 2 demands at least one character between the quotes, and the bound keeps the
    // look at close + 1 inside the text.
    for (std::size_t close = 2; close + 1 < address.size(); ++close) {
        const char c = address[close - 1];
        if (c == '\n') {
            return false;
        }
        // A quote right after a backslash does not close the local part.
        if (address[close] == '"' && address[close + 1] == '@' && c != '\\' &&
            isDomain(address.substr(close + 2))) {
            return true;
        }
    }
    return false;
}

} // namespace

bool isValidEmailAddress(std::string_view address) {
    if (!address.empty() && address.front() == '"') {
        return isQuotedAddress(address);
    }
    // Neither an unquoted local part nor a domain accepts "@", so the first one is the only split
    // that can succeed.
    const std::size_t at = address.find('@');
    return at != std::string_view::npos && isUnquotedLocalPart(address.substr(0, at)) &&
           isDomain(address.substr(at + 1));
}

} // namespace login
