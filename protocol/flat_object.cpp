/*
 * Reads and writes a narrow subset of JSON: one flat object of plain texts and short integers,
 * without whitespace, escapes or nesting. The reader gives nullopt for input outside that subset,
 * leaving it to a fuller parser. Fields are views into the input, so that text must outlive the
 * object. The append helpers write values without commas or keys.
 */
#include "protocol/flat_object.h"

#include <algorithm>
#include <charconv>

namespace protocol::detail {
namespace {

// Bytes of 0x80 and above fail whether char is signed or not, so UTF-8 beyond ASCII is not plain.
bool plainByte(char c) {
    return c >= 0x20 && c <= 0x7e && c != '"' && c != '\\';
}

/// Reads a "text" at `at`; false when it is not plain.
bool readText(std::string_view text, std::size_t& at, std::string_view& out) {
    if (at >= text.size() || text[at] != '"')
        return false;
    const auto begin = ++at;
    while (at < text.size() && plainByte(text[at]))
        ++at;
    // A backslash or control byte also stops the loop above; only a closing quote is accepted
    // here. On failure `at` may have moved, so callers give up at once.
    if (at >= text.size() || text[at] != '"')
        return false;
    out = text.substr(begin, at - begin);
    ++at;
    return true;
}

/// Reads an integer of at most 18 digits without a leading zero (or -0): such digits mean the
/// same to every JSON reader and fit an int64.
bool readInteger(std::string_view text, std::size_t& at, std::string_view& out) {
    const auto begin = at;
    if (at < text.size() && text[at] == '-')
        ++at;
    const auto digits = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at;
    const auto count = at - digits;
    // "0" and "-5" pass; "007" fails on count, and "-0" because the digits start after the sign.
    if (count == 0 || count > 18 || (text[digits] == '0' && (count > 1 || digits != begin)))
        return false;
    out = text.substr(begin, at - begin);
    return true;
}

} // namespace

std::optional<FlatObject> FlatObject::read(std::string_view text) {
    FlatObject object;
    std::size_t at = 0;
    // Two bytes at least, so text[at] below is in range after the brace.
    if (text.size() < 2 || text[at++] != '{')
        return std::nullopt;
    if (text[at] == '}')
        return at + 1 == text.size() ? std::optional(object) : std::nullopt;
    for (;;) {
        // Checked before a field is read, so the store below stays inside the array. Exactly
        // kMaxFields fields still pass, as the closing brace returns first.
        if (object.count_ == kMaxFields)
            return std::nullopt;
        FlatField field;
        if (!readText(text, at, field.key) || at >= text.size() || text[at++] != ':')
            return std::nullopt;
        field.text = at < text.size() && text[at] == '"';
        if (!(field.text ? readText(text, at, field.value) : readInteger(text, at, field.value)))
            return std::nullopt;
        if (object.find(field.key))
            return std::nullopt; // readers differ on repeated keys: the full coder decides
        object.fields_[object.count_++] = field;
        if (at >= text.size())
            return std::nullopt;
        // After a comma the loop demands another key, so {"a":1,} is refused, as is anything
        // behind the closing brace.
        const char next = text[at++];
        if (next == '}')
            return at == text.size() ? std::optional(object) : std::nullopt;
        if (next != ',')
            return std::nullopt;
    }
}

// Searches only the filled slots. The pointer leads into this object and is null when the key is
// absent.
const FlatField* FlatObject::find(std::string_view key) const {
    const auto end = fields_.begin() + static_cast<std::ptrdiff_t>(count_);
    const auto it =
        std::find_if(fields_.begin(), end, [&](const FlatField& f) { return f.key == key; });
    return it == end ? nullptr : &*it;
}

// Tells whether unexpected keys are present, not whether expected ones are missing: an empty
// object passes for any list.
bool FlatObject::onlyKeys(std::initializer_list<std::string_view> keys) const {
    return std::all_of(fields_.begin(), fields_.begin() + static_cast<std::ptrdiff_t>(count_),
                       [&](const FlatField& f) {
                           return std::find(keys.begin(), keys.end(), f.key) != keys.end();
                       });
}

// Both bounds are inclusive. A quoted number such as "5" is text and gives nullopt.
std::optional<int64_t> integerIn(const FlatField& field, int64_t low, int64_t high) {
    int64_t value = 0;
    if (field.text)
        return std::nullopt;
    const auto* end = field.value.data() + field.value.size();
    const auto [ptr, ec] = std::from_chars(field.value.data(), end, value);
    if (ec != std::errc() || ptr != end || value < low || value > high)
        return std::nullopt;
    return value;
}

bool isPlainText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), plainByte);
}

// Nothing is escaped here, so the text must satisfy isPlainText beforehand; a quote inside would
// end the value early.
void appendPlainText(std::string& out, std::string_view text) {
    out.push_back('"');
    out.append(text);
    out.push_back('"');
}

void appendInteger(std::string& out, int64_t value) {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof(digits), value);
    (void)ec; // 24 characters hold every int64
    out.append(digits, end);
}

} // namespace protocol::detail
