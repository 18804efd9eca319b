/*
 * Flattens the object tree into draw items and hashes them, so that two frames can be compared
 * without drawing. collect() walks depth first, carrying the transform down and emitting an
 * object's image, then its text, then its children, which makes list order the painting order.
 * itemSignature() hashes the content of one item, and signature() chains those hashes in list
 * order. The items point into the live components, so a list must be used before the tree changes.
 */
#include "platform/engine/sdl/draw_list.h"

#include "platform/engine/app.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace engine::sdl {

namespace {

void collect(const GameObject& object, const Affine& parentToCanvas, std::vector<DrawItem>& out) {
    if (!object.activeSelf() || object.pendingDestroy()) {
        return;
    }
    const Affine toCanvas = parentToCanvas * object.localToParent();
    const Vec2 size = object.rectSize();
    // Local space has its origin at the pivot: a 100 x 40 rectangle with pivot (0.5, 0.5) starts
    // at (-50, -20).
    const Vec2 min{-object.rect.pivot.x * size.x, -object.rect.pivot.y * size.y};
    const Image* image = nullptr;
    const Text* text = nullptr;
    for (const auto& c : object.components()) {
        if (!c->enabled() || c->destroyed()) {
            continue;
        }
        // The first enabled component of each kind wins; further ones on the same object are not
        // drawn.
        if (image == nullptr) {
            image = dynamic_cast<const Image*>(c.get());
        }
        if (text == nullptr) {
            text = dynamic_cast<const Text*>(c.get());
        }
    }
    if (image != nullptr && image->color.a > 0 &&
        !(image->fillMethod != FillMethod::None && image->fillAmount <= 0)) {
        out.push_back({DrawItem::Kind::Image, toCanvas, min, size, image, nullptr});
    }
    if (text != nullptr && !text->text.empty() && text->color.a > 0) {
        out.push_back({DrawItem::Kind::Text, toCanvas, min, size, nullptr, text});
    }
    for (std::size_t i = 0; i < object.childCount(); ++i) {
        collect(*object.child(i), toCanvas, out);
    }
}

/// FNV-1a over the bytes of what is drawn.
class Hasher {
public:
    void add(const void* data, std::size_t n) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            hash_ = (hash_ ^ bytes[i]) * 1099511628211ull;
        }
    }
    void add(float v) {
        // Sub-hundredth differences of a canvas unit never reach a pixel.
        const auto q = static_cast<std::int32_t>(std::lround(v * 128.f));
        add(&q, sizeof q);
    }
    void add(int v) { add(&v, sizeof v); }
    void add(std::string_view s) {
        // Hashing the length first keeps neighbouring fields apart: "ab" then "c" differs from "a"
        // then "bc".
        add(static_cast<int>(s.size()));
        add(s.data(), s.size());
    }
    void add(const Color& c) {
        add(c.r);
        add(c.g);
        add(c.b);
        add(c.a);
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 1469598103934665603ull;
};

} // namespace

std::vector<DrawItem> buildDrawList(App& app) {
    std::vector<DrawItem> items;
    items.reserve(256);
    // The persistent root comes second, so its objects land on top of the scene. The roots
    // themselves emit nothing; they just supply the starting transform.
    for (GameObject* root : {&app.sceneRoot(), &app.persistentRoot()}) {
        for (std::size_t i = 0; i < root->childCount(); ++i) {
            collect(*root->child(i), root->localToWorld(), items);
        }
    }
    return items;
}

std::uint64_t itemSignature(const DrawItem& item) {
    Hasher h;
    h.add(static_cast<int>(item.kind));
    for (float v :
         {item.toCanvas.a, item.toCanvas.b, item.toCanvas.c, item.toCanvas.d, item.toCanvas.tx,
          item.toCanvas.ty, item.min.x, item.min.y, item.size.x, item.size.y}) {
        h.add(v);
    }
    if (item.image != nullptr) {
        h.add(item.image->sprite.key);
        h.add(item.image->color);
        h.add(static_cast<int>(item.image->fillMethod));
        if (item.image->fillMethod != FillMethod::None) {
            // The painter rounds fills by the same quantum, so 0.5 and 0.504 both count as step 60
            // and draw alike. The two places must stay in step.
            h.add(static_cast<int>(std::lround(item.image->fillAmount / kFillQuantum)));
        }
    } else if (item.text != nullptr) {
        h.add(item.text->text);
        h.add(item.text->fontSize);
        h.add(item.text->color);
        h.add(static_cast<int>(item.text->align));
        h.add(static_cast<int>(item.text->bold));
    }
    return h.value();
}

std::uint64_t signature(const std::vector<DrawItem>& items) {
    Hasher h;
    for (const DrawItem& item : items) {
        const std::uint64_t one = itemSignature(item);
        h.add(&one, sizeof one);
    }
    return h.value();
}

} // namespace engine::sdl
