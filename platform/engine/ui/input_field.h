#pragma once
// A one-line text entry.

#include "platform/engine/component.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

/// What an input field accepts and how it shows it.
enum class ContentType { Standard, IntegerNumber, EmailAddress, Password };

/// A text entry; the window feeds it typed characters while it has the focus.
class InputField : public Component {
public:
    bool interactable = true;
    ContentType contentType = ContentType::Standard;
    /// Maximum length in characters (code points); 0 means no limit.
    int characterLimit = 0;
    std::string placeholder;

    const std::string& text() const { return text_; }
    /// Replaces the text (cut to the limit and the content type) and tells the listeners.
    void setText(const std::string& value);
    /// Appends typed UTF-8 text as a keyboard would.
    void type(const std::string& typed);
    void backspace();
    /// Ends editing (Enter or focus lost): tells the end-edit listeners.
    void endEdit();
    /// What the field shows: dots for a password.
    std::string displayText() const;

    /// True while the field has the keyboard focus (the window shows a caret then).
    bool isFocused() const { return focused_; }

    std::vector<std::function<void(const std::string&)>> onValueChanged;
    std::vector<std::function<void(const std::string&)>> onEndEdit;

private:
    friend class PointerInput; // gives and takes the focus
    std::string accepted(const std::string& value) const;
    std::string text_;
    bool focused_ = false;
};

} // namespace engine
