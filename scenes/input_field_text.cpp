/*
 * Mirrors an input field into a label: a value listener catches edits and a per-frame comparison
 * catches focus changes, and both end in refresh(), which reads the field afresh.
 */
#include "scenes/input_field_text.h"

#include "platform/engine/ref.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/text.h"

void InputFieldText::Start() {
    if (field == nullptr) {
        return;
    }
    // Held by reference: the field's listeners may outlive this component by a frame.
    field->onValueChanged.emplace_back(
        [self = engine::Ref<InputFieldText>(this)](const std::string&) {
            if (self) {
                self->refresh();
            }
        });
    refresh();
}

void InputFieldText::Update() {
    if (field != nullptr && field->isFocused() != shownFocus_) {
        refresh();
    }
}

void InputFieldText::refresh() {
    if (field == nullptr || label == nullptr) {
        return;
    }
    shownFocus_ = field->isFocused();
    // An empty field that has the focus shows the bare caret, since the placeholder needs both no
    // text and no focus.
    const bool placeholder = field->text().empty() && !shownFocus_;
    label->text =
        placeholder ? field->placeholder : field->displayText() + (shownFocus_ ? "|" : "");
    label->color = placeholder ? placeholderColor : textColor;
}
