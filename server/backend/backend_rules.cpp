/*
 * Decides whether text sent by a player is acceptable, working on bytes and keeping no state
 * between calls. An e-mail address is split at its last "@": the local part is judged by the
 * quoted or the plain rules, the domain by isValidDomain, which also accepts a bracketed address
 * literal. The text functions walk UTF-8 through sequenceLength, whose 0 for a bad sequence is
 * counted as one character by characterCount and refused by isPrintableText.
 */
#include "server/backend/backend_rules.h"

#include <algorithm>

namespace server::backend {
namespace {

bool isLabelCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

/// "[1.2.3.4]": four groups of one to three digits, as the game's form accepts.
bool isAddressLiteral(std::string_view domain) {
    if (domain.size() < 9 || domain.front() != '[' || domain.back() != ']')
        return false;
    int groups = 0;
    std::size_t digits = 0;
    for (const char c : domain.substr(1, domain.size() - 2)) {
        if (c >= '0' && c <= '9') {
            if (++digits > 3)
                return false;
        } else if (c == '.' && digits > 0 && groups < 3) {
            ++groups;
            digits = 0;
        } else {
            return false;
        }
    }
    return groups == 3 && digits > 0;
}

bool isValidDomain(std::string_view domain) {
    if (isAddressLiteral(domain))
        return true;
    if (domain.empty() || domain.size() > 253)
        return false;
    std::size_t labels = 0;
    std::size_t start = 0;
    while (true) {
        const auto dot = domain.find('.', start);
        // Without a further dot, substr takes the rest. A trailing dot, as in "a.b.", leaves start
        // at the end of the text, so the last label is empty and the domain is refused.
        const auto label = domain.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-' ||
            !std::ranges::all_of(label, isLabelCharacter))
            return false;
        ++labels;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    // A single label such as "localhost" is not enough.
    return labels >= 2;
}

/// The length of the UTF-8 sequence starting at `text[i]`, or 0 when it is not valid there.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    if (lead < 0x80)
        return 1;
    // Leads 0xC0 and 0xC1 could only begin overlong forms, and 0x80 to 0xBF are continuation
    // bytes, so they fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    // Must come before the loop, which reads up to length - 1 bytes past the lead.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    // The second byte alone settles these cases: ED A0 80 would decode to U+D800, a surrogate, so
    // it is refused although its bytes have the right shape.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return 0; // overlong, surrogate or past U+10FFFF
    return length;
}

} // namespace

/// A quoted local part ("john smith"), as the game's form accepts: printable, no bare quote or
/// line break inside.
bool isQuotedLocal(std::string_view local) {
    // Three bytes at least, so an empty pair of quotes is refused.
    if (local.size() < 3 || local.front() != '"' || local.back() != '"')
        return false;
    const auto inside = local.substr(1, local.size() - 2);
    bool escaped = false;
    for (const char c : inside) {
        const auto u = static_cast<unsigned char>(c);
        if (u < ' ' || u >= 0x7f || (c == '"' && !escaped))
            return false;
        // A backslash that is itself escaped escapes nothing: after two in a row the flag is false
        // again, and a quote that follows counts as bare.
        escaped = !escaped && c == '\\';
    }
    return !escaped; // a backslash before the closing quote would escape it
}

bool isValidEmail(std::string_view email) {
    if (email.size() > 254)
        return false;
    // The last "@": a quoted local part may hold one.
    const auto at = email.rfind('@');
    if (at == std::string_view::npos)
        return false;
    const auto local = email.substr(0, at);
    // Quotes allow "@", spaces and dots anywhere inside, so the plain rules below do not apply.
    if (isQuotedLocal(local))
        return isValidDomain(email.substr(at + 1));
    // The first "@" differs from the last only when there are several.
    if (email.find('@') != at)
        return false;
    if (local.empty() || local.size() > 64 || local.front() == '.' || local.back() == '.' ||
        local.find("..") != std::string_view::npos)
        return false;
    for (const char c : local) {
        const auto u = static_cast<unsigned char>(c);
        // The upper bound refuses DEL and every byte of a non-ASCII character.
        if (u <= ' ' || u >= 0x7f || c == '"' || c == '(' || c == ')' || c == ',' || c == ':' ||
            c == ';' || c == '<' || c == '>' || c == '[' || c == ']' || c == '\\')
            return false;
    }
    return isValidDomain(email.substr(at + 1));
}

std::string normalisedEmail(std::string_view email) {
    std::string out(email);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count)
        i += std::max<std::size_t>(1, sequenceLength(text, i));
    return count;
}

bool isPrintableText(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto length = sequenceLength(text, i);
        if (length == 0)
            return false;
        const auto c = static_cast<unsigned char>(text[i]);
        // Only one-byte sequences are tested here; an empty text passes without entering the loop.
        if (length == 1 && (c < 0x20 || c == 0x7f))
            return false;
        i += length;
    }
    return true;
}

} // namespace server::backend
