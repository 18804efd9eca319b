/*
 * Small builders that create a game object, place it and add the components for a picture, text,
 * button, window or input field. The larger ones are composed of the smaller: button() is a
 * picture with a caption made clickable, and windowFrame() is a filler holding pictures and a
 * title. Taps are off for pictures until a builder or caller turns them on, so decoration does not
 * block the controls.
 */
#include "scenes/scene_kit.h"

#include "art/art.h"
#include "art/sprite_keys.h"
#include "scenes/input_field_text.h"

#include <algorithm>

namespace kit {

// Both anchors are set to the same point, so the object keeps its given size when the parent's
// size changes, and its position is an offset from that point. Use filler() for an object that
// should stretch.
engine::GameObject* node(engine::App& app, engine::GameObject* parent, std::string name,
                         Place place) {
    engine::GameObject* object = app.createObject(std::move(name), parent);
    object->rect.anchorMin = place.anchor;
    object->rect.anchorMax = place.anchor;
    object->rect.position = place.position;
    object->rect.size = place.size;
    return object;
}

engine::GameObject* filler(engine::App& app, engine::GameObject* parent, std::string name) {
    engine::GameObject* object = app.createObject(std::move(name), parent);
    object->rect.fill();
    return object;
}

engine::Image* picture(engine::App& app, engine::GameObject* parent, std::string name, Place place,
                       const std::string& sprite, engine::Color color) {
    engine::GameObject* object = node(app, parent, std::move(name), place);
    auto* image = object->addComponent<engine::Image>(engine::Sprite{sprite}, color);
    image->raycastTarget = false;
    return image;
}

engine::Text* label(engine::App& app, engine::GameObject* parent, std::string name, Place place,
                    std::string text, float fontSize, engine::Color color, bool bold) {
    engine::GameObject* object = node(app, parent, std::move(name), place);
    auto* label = object->addComponent<engine::Text>(std::move(text), fontSize);
    label->color = color;
    label->bold = bold;
    return label;
}

// Works on any object, but the tap area is switched on just for one that already has an image, so
// add the image first. An empty handler is not registered, which leaves a button whose listeners
// can be added later.
engine::Button* clickable(engine::GameObject* object, std::function<void()> onClick) {
    auto* b = object->addComponent<engine::Button>();
    if (onClick) {
        b->onClick.AddListener(std::move(onClick));
    }
    if (auto* image = object->getComponent<engine::Image>()) {
        image->raycastTarget = true;
    }
    return b;
}

engine::Button* button(engine::App& app, engine::GameObject* parent, std::string name, Place place,
                       const std::string& sprite, const std::string& caption,
                       std::function<void()> onClick) {
    engine::Image* background = picture(app, parent, std::move(name), place, sprite);
    engine::GameObject* object = background->gameObject();
    // Without a caption no text object is made, which leaves the face free for a caller's own icon
    // and label. Otherwise the text is 0.36 of the height: 36 for a button 100 high.
    if (!caption.empty()) {
        engine::GameObject* text = filler(app, object, "Caption");
        auto* t = text->addComponent<engine::Text>(caption, place.size.y * 0.36f);
        t->color = kWhite;
        t->bold = true;
    }
    return clickable(object, std::move(onClick));
}

engine::Text* windowTitle(engine::App& app, engine::GameObject* window, engine::Vec2 size,
                          const std::string& title) {
    // In the lower part of the frame picture's header band, under its gloss. A short window
    // has a narrow band: there the title is centred in it, a little smaller.
    const art::WindowArea area = art::windowArea(size.x, size.y);
    const auto bandTop = static_cast<float>(area.header.top);
    const auto bandBottom = static_cast<float>(area.header.bottom);
    // In a band taller than 54 the title sits 27 above the band's lower edge, otherwise in its
    // middle, and in neither case lower than 0.115 of the window. A band from 10 to 110 in a
    // window 1000 high gives max(60, 83) against 115, so 83.
    const float fromTop =
        std::min(size.y * 0.115f, std::max((bandTop + bandBottom) / 2, bandBottom - 27));
    const float fontSize = std::min(34.f, (bandBottom - bandTop) * 0.72f);
    // The band is measured down from the top edge, while positions count up from the centre, hence
    // half the height minus the distance.
    return label(app, window, "Title", {{0, size.y / 2 - fromTop}, {size.x - 40, 50}}, title,
                 fontSize, kWhite, true);
}

engine::GameObject* windowFrame(engine::App& app, engine::GameObject* parent,
                                const std::string& name, engine::Vec2 size,
                                const std::string& title) {
    // The returned object fills its parent and the frame is just a picture inside it, so callers
    // place content from the centre and the frame's edges are at half its size.
    engine::GameObject* window = filler(app, parent, name);
    // Takes taps across the whole 720 by 1280 area, so whatever lies behind an open window cannot
    // be pressed.
    picture(app, window, "Dim", {{0, 0}, {720, 1280}}, "", {0, 0, 0, 0.55f})->raycastTarget = true;
    picture(app, window, "Frame", {{0, 0}, size}, art::uiKey("window"));
    windowTitle(app, window, size, title);
    return window;
}

engine::InputField* inputField(engine::App& app, engine::GameObject* parent, std::string name,
                               Place place, const std::string& placeholder,
                               engine::ContentType type) {
    engine::Image* background =
        picture(app, parent, std::move(name), place, art::uiKey("input_field"));
    engine::GameObject* object = background->gameObject();
    background->raycastTarget = true;
    auto* field = object->addComponent<engine::InputField>();
    field->contentType = type;
    field->placeholder = placeholder;
    // Leaves a margin of 20 at each side of the field. The component added below is given both the
    // field and this text, so it can show the one in the other.
    engine::Text* text = label(app, object, "Text", {{0, 0}, {place.size.x - 40, place.size.y}}, "",
                               place.size.y * 0.4f);
    text->align = engine::TextAlign::Left;
    auto* view = object->addComponent<InputFieldText>();
    view->field = field;
    view->label = text;
    return field;
}

} // namespace kit
