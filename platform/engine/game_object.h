#pragma once
// Scene objects: a name, an active flag, ordered children (sibling order is drawing order),
// a layout rectangle and components.

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

class App;

/// Layout rectangle of an object inside its parent's rectangle, y upwards. The rectangle spans
/// the anchors (fractions of the parent) grown by `size`; `position` moves the pivot away from
/// the anchor point; scale and rotation (degrees, counter-clockwise) turn about the pivot.
struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 position{};
    Vec2 size{100, 100};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 scale{1, 1};
    float rotation = 0;

    /// Stretches over the whole parent.
    void fill() {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        size = {0, 0};
        position = {};
    }
};

/// One object of a scene. Created and owned by the App; destroyed at the end of a frame, when
/// every Ref to it reads empty.
class GameObject : public Tracked {
public:
    GameObject(App& app, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    RectTransform rect;

    App& app() const { return app_; }

    // Hierarchy
    GameObject* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    GameObject* child(std::size_t index) const { return children_[index].get(); }
    /// Creates a child at the end of the drawing order.
    GameObject* createChild(std::string childName);
    /// Moves this object under `newParent` (at the end of its children), keeping its layout values.
    void setParent(GameObject* newParent);
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    /// A descendant by slash-separated path of names ("Panel/Name"), inactive ones included.
    GameObject* findChild(std::string_view path) const;
    /// The first descendant (depth first) with this name, inactive ones included.
    GameObject* findDescendant(std::string_view childName) const;

    // Activity
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // Components
    template <class T, class... Args> T* addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        attach(std::move(owned));
        return raw;
    }
    /// The first component of type T; one of exactly type T wins over one derived from it.
    template <class T> T* getComponent() const {
        // Exact types are compared first: far cheaper than a cast, and the common case.
        if constexpr (std::is_base_of_v<Component, T>) {
            // The program is one image, so each type has one type_info and its address decides
            // (a name compare would run for every other component); a miss only falls through
            // to the cast below.
            for (const auto& c : components_) {
                const Component& component = *c;
                if (&typeid(component) == &typeid(T)) {
                    return static_cast<T*>(c.get());
                }
            }
        }
        for (const auto& c : components_) {
            if (auto* typed = dynamic_cast<T*>(c.get())) {
                return typed;
            }
        }
        return nullptr;
    }
    template <class T> T* getComponentInChildren() const {
        if (T* own = getComponent<T>()) {
            return own;
        }
        for (const auto& c : children_) {
            if (T* found = c->getComponentInChildren<T>()) {
                return found;
            }
        }
        return nullptr;
    }
    template <class T> void getComponentsInChildren(std::vector<T*>& out) const {
        for (const auto& c : components_) {
            if (auto* typed = dynamic_cast<T*>(c.get())) {
                out.push_back(typed);
            }
        }
        for (const auto& c : children_) {
            c->getComponentsInChildren<T>(out);
        }
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// Marked for destruction at the end of the frame.
    bool pendingDestroy() const { return pendingDestroy_; }

    // Layout
    /// Size of the layout rectangle given the parent's size.
    Vec2 rectSize() const;
    /// Transform from this object's local space (origin at its pivot) to its parent's.
    Affine localToParent() const;
    /// Transform from this object's local space to canvas space.
    Affine localToWorld() const;
    /// The pivot's position in canvas space.
    Vec2 worldPosition() const { return localToWorld().apply({0, 0}); }
    /// Moves the object so that its pivot lands on a canvas-space point.
    void setWorldPosition(Vec2 world);

private:
    friend class App;
    void attach(std::unique_ptr<Component> component);
    std::unique_ptr<GameObject> detachChild(GameObject* child);

    App& app_;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    void refreshActiveInHierarchy();

    bool activeSelf_ = true;
    bool activeInHierarchy_ = true; // activeSelf of this object and every ancestor
    bool pendingDestroy_ = false;
};

// Here rather than in the component's file, where GameObject is not yet known: inline, as the
// frame loop asks it of every component every frame.
inline bool Component::isActiveAndEnabled() const {
    if (!enabled_ || destroyed_ || destroyRequested_ || gameObject_ == nullptr) {
        return false;
    }
    // Objects going at the end of the frame (children of a destroyed one too) are marked.
    return gameObject_->activeInHierarchy() && !gameObject_->pendingDestroy();
}

} // namespace engine
