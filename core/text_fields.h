#pragma once
// Texts made of fields joined by a separator (match events, the bot move list): splitting and
// reading decimal numbers, with no escaping.

#include <optional>
#include <string_view>
#include <vector>

namespace text_fields {

/// The fields between separators; an empty text has none. The views point into `text`.
std::vector<std::string_view> split(std::string_view text, char separator);

/// A whole field as a decimal integer, or nothing.
std::optional<int> toInt(std::string_view field);

/// A whole field as a decimal number with a dot, or nothing.
std::optional<float> toFloat(std::string_view field);

/// The first `count` fields as decimal integers; nothing when a field is missing or not a number
/// (fields after them are ignored).
std::optional<std::vector<int>> leadingInts(std::string_view text, char separator,
                                            std::size_t count);

} // namespace text_fields
