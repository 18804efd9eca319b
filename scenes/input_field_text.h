#pragma once
// Shows what an input field holds: the window draws texts, not fields.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace engine {
class InputField;
class Text;
} // namespace engine

/// Keeps a label in step with an input field: its text (stars for a password) and a caret while
/// it has the keyboard, or the field's placeholder in a paler colour while it is empty and idle.
class InputFieldText : public engine::Component {
public:
    engine::InputField* field = nullptr;
    engine::Text* label = nullptr;
    engine::Color textColor{0.12f, 0.12f, 0.16f, 1};
    engine::Color placeholderColor{0.45f, 0.45f, 0.5f, 1};

    void Start() override;
    /// Follows the keyboard focus, which changes without a change of text.
    void Update() override;
    /// Copies the field's current state to the label.
    void refresh();

private:
    bool shownFocus_ = false;
};
