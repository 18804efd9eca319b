#pragma once
// Which e-mail addresses the registration accepts.

#include <string_view>

namespace login {

/// True when `address` has the accepted form, compared case-sensitively:
/// - the local part is either a quoted string ("...", at least one character, no line break, the
///   closing quote not escaped by a backslash), or it starts with a digit or lower-case letter,
///   goes on with word characters (ASCII letters, digits, '_'), the characters
///   -!#$%&'*+/=?^`{}|~ or single dots (never two in a row), and ends with a digit or lower-case
///   letter;
/// - then "@" and a domain: either an IPv4 literal of 1-3-digit groups in square brackets, or
///   labels each followed by a dot (a digit or lower-case letter, then word characters or '-'),
///   and a last label of 2 to 24 lower-case letters, digits and inner hyphens.
/// Nothing may follow the domain, not even a line break.
bool isValidEmailAddress(std::string_view address);

} // namespace login
