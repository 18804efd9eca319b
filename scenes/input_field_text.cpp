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

void InputFieldText::refresh() {
    if (field == nullptr || label == nullptr) {
        return;
    }
    const bool empty = field->text().empty();
    label->text = empty ? field->placeholder : field->displayText();
    label->color = empty ? placeholderColor : textColor;
}
