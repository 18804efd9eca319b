#pragma once
// The relay's hot messages (raise_event, event) read and written without a JSON tree. Only the
// plain shape is handled here: one object of texts and integers, no whitespace, no escapes,
// printable ASCII. Whatever else a peer sends is valid JSON too, and goes to the full coder;
// both give the same message, and this one writes the same bytes as the full coder.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace protocol::detail {

/// One field of a flat object: a text's bytes between its quotes, or an integer's digits.
struct FlatField {
    std::string_view key;
    std::string_view value;
    bool text = false;
};

/// A JSON object of at most kMaxFields plain fields, each key once.
class FlatObject {
public:
    static constexpr std::size_t kMaxFields = 6;

    /// nullopt when the text is not of the plain shape (the caller then parses it fully).
    static std::optional<FlatObject> read(std::string_view text);

    /// The field of that key, or nullptr.
    const FlatField* find(std::string_view key) const;
    /// True when every key is one of these.
    bool onlyKeys(std::initializer_list<std::string_view> keys) const;

private:
    std::array<FlatField, kMaxFields> fields_{};
    std::size_t count_ = 0;
};

/// The integer of a field, when it is one within [low, high].
std::optional<int64_t> integerIn(const FlatField& field, int64_t low, int64_t high);

/// True when the text goes into JSON as it is (printable ASCII, no quote, no backslash).
bool isPlainText(std::string_view text);
/// Appends "text" with its quotes; only for isPlainText texts.
void appendPlainText(std::string& out, std::string_view text);
/// Appends the integer as JSON writes it.
void appendInteger(std::string& out, int64_t value);

} // namespace protocol::detail
