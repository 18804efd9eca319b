/*
 * Cuts separated text into views and reads numbers from them strictly: a field counts only if the
 * whole of it parses. Nothing is copied by the splitting, so the text must outlive the views.
 */
#include "core/text_fields.h"

#include <charconv>

namespace text_fields {

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    if (text.empty()) {
        return fields;
    }
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = text.find(separator, begin);
        fields.push_back(text.substr(begin, end == std::string_view::npos ? std::string_view::npos
                                                                          : end - begin));
        // The last field is pushed before this test, so a trailing separator gives an empty field:
        // "a;" splits into "a" and "".
        if (end == std::string_view::npos) {
            return fields;
        }
        begin = end + 1;
    }
}

std::optional<int> toInt(std::string_view field) {
    int value = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    // from_chars stops at the first character it cannot use, so "12x" parses as 12 and only the
    // end check rejects it. Overflow is reported in `ec`.
    if (field.empty() || ec != std::errc{} || end != field.data() + field.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<float> toFloat(std::string_view field) {
    float value = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || ec != std::errc{} || end != field.data() + field.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::vector<int>> leadingInts(std::string_view text, char separator,
                                            std::size_t count) {
    const std::vector<std::string_view> fields = split(text, separator);
    // Keeps the indexing below within bounds.
    if (fields.size() < count) {
        return std::nullopt;
    }
    std::vector<int> values;
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<int> value = toInt(fields[i]);
        if (!value) {
            return std::nullopt;
        }
        values.push_back(*value);
    }
    return values;
}

} // namespace text_fields
