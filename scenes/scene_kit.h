#pragma once
// Small builders for scene trees: objects placed in their parent, pictures, labels, buttons.

#include "platform/engine/app.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/text.h"

#include <functional>
#include <string>

namespace kit {

/// Where an object's pivot sits: anchors as fractions of the parent (default: its centre).
struct Place {
    engine::Vec2 position{};
    engine::Vec2 size{100, 100};
    engine::Vec2 anchor{0.5f, 0.5f};
};

/// A new object in `parent` at `place`.
engine::GameObject* node(engine::App& app, engine::GameObject* parent, std::string name,
                         Place place);
/// A new object stretched over the whole parent.
engine::GameObject* filler(engine::App& app, engine::GameObject* parent, std::string name);
/// A picture object.
engine::Image* picture(engine::App& app, engine::GameObject* parent, std::string name, Place place,
                       const std::string& sprite, engine::Color color = engine::Color::white());
/// A label object.
engine::Text* label(engine::App& app, engine::GameObject* parent, std::string name, Place place,
                    std::string text, float fontSize, engine::Color color = {0.1f, 0.1f, 0.12f, 1},
                    bool bold = false);
/// A button with a background picture and a caption.
engine::Button* button(engine::App& app, engine::GameObject* parent, std::string name, Place place,
                       const std::string& sprite, const std::string& caption,
                       std::function<void()> onClick);
/// Adds a click handler to an object with a picture (icons that act as buttons).
engine::Button* clickable(engine::GameObject* object, std::function<void()> onClick);

/// A dialog over the whole screen: a dim layer that catches clicks, a frame of `size` at the
/// centre and its title on the frame's top band.
engine::GameObject* windowFrame(engine::App& app, engine::GameObject* parent,
                                const std::string& name, engine::Vec2 size,
                                const std::string& title);
/// The title of a window frame of `size`, in the frame picture's header band.
engine::Text* windowTitle(engine::App& app, engine::GameObject* window, engine::Vec2 size,
                          const std::string& title);
/// A one-line text entry on the field picture; shows `placeholder` while empty.
engine::InputField* inputField(engine::App& app, engine::GameObject* parent, std::string name,
                               Place place, const std::string& placeholder,
                               engine::ContentType type = engine::ContentType::Standard);

inline constexpr engine::Color kWhite{1, 1, 1, 1};
inline constexpr engine::Color kInk{0.12f, 0.12f, 0.16f, 1};
inline constexpr engine::Color kShade{0, 0, 0, 0.45f};

} // namespace kit
