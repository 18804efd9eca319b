/*
 * Holds UTF-8 text whose typing and deleting both go through setText(), which filters the new
 * value and notifies listeners only if the text really changed. Lengths and deletions count code
 * points, not bytes.
 */
#include "platform/engine/ui/input_field.h"

#include <cctype>

namespace engine {

namespace {

// Number of code points of a UTF-8 text (continuation bytes are not counted).
std::size_t codePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) {
        // Continuation bytes have the form 10xxxxxx: in C3 A9 only C3 is counted, giving one.
        n += (c & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

// Drops a trailing partial or whole last code point.
void popCodePoint(std::string& s) {
    while (!s.empty()) {
        const auto c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) {
            break;
        }
    }
}

} // namespace

std::string InputField::accepted(const std::string& value) const {
    std::string out;
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        // A minus passes only while nothing has been kept yet: "5-3" becomes "53", but "a-5"
        // becomes "-5".
        if (contentType == ContentType::IntegerNumber && !std::isdigit(c) &&
            !(ch == '-' && out.empty())) {
            continue;
        }
        if (c == '\n' || c == '\r') {
            continue;
        }
        out.push_back(ch);
    }
    if (characterLimit > 0) {
        while (codePoints(out) > static_cast<std::size_t>(characterLimit)) {
            popCodePoint(out);
        }
    }
    return out;
}

void InputField::setText(const std::string& value) {
    std::string next = accepted(value);
    if (next == text_) {
        return;
    }
    text_ = std::move(next);
    // A copy lets a listener change the list without breaking this loop.
    const auto listeners = onValueChanged;
    for (const auto& listener : listeners) {
        listener(text_);
    }
}

void InputField::type(const std::string& typed) {
    if (interactable) {
        setText(text_ + typed);
    }
}

void InputField::backspace() {
    if (!interactable || text_.empty()) {
        return;
    }
    // Editing text_ directly would make setText() see no change and skip the listeners.
    std::string next = text_;
    popCodePoint(next);
    setText(next);
}

void InputField::endEdit() {
    const auto listeners = onEndEdit;
    for (const auto& listener : listeners) {
        listener(text_);
    }
}

std::string InputField::displayText() const {
    if (contentType == ContentType::Password) {
        return std::string(codePoints(text_), '*');
    }
    return text_;
}

} // namespace engine
