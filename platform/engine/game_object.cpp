/*
 * Keeps a tree of scene objects in which a parent owns its children, and a child's place in the
 * vector is its sibling order. Reordering and reparenting move the owning pointer, so the object
 * itself stays at the same address. Activity is cached per object and pushed down the tree, with
 * the App told when a change flips the effective state. Sizes and transforms are computed from the
 * ancestors on request.
 */
#include "platform/engine/game_object.h"

#include "platform/engine/app.h"
#include "platform/engine/component.h"

#include <algorithm>
#include <cassert>

namespace engine {

GameObject::GameObject(App& app, std::string objectName) : name(std::move(objectName)), app_(app) {}

GameObject::~GameObject() {
    // Before the components and children go, so none of them finds this through a reference.
    endLife();
}

GameObject* GameObject::createChild(std::string childName) {
    return app_.createObject(std::move(childName), this);
}

// Ownership passes to the caller: the object dies with the returned pointer unless it is stored
// again.
std::unique_ptr<GameObject> GameObject::detachChild(GameObject* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const auto& c) { return c.get() == child; });
    assert(it != children_.end());
    std::unique_ptr<GameObject> owned = std::move(*it);
    children_.erase(it);
    owned->parent_ = nullptr;
    return owned;
}

void GameObject::setParent(GameObject* newParent) {
    assert(newParent != nullptr && parent_ != nullptr);
    if (newParent == parent_) {
        SetAsLastSibling();
        return;
    }
    for (GameObject* p = newParent; p != nullptr; p = p->parent_) {
        assert(p != this && "an object cannot become its own descendant");
    }
    // Read before the refresh overwrites it. The App hears of a move only if the effective state
    // flipped, as when an active object goes under an inactive parent.
    const bool wasActive = activeInHierarchy_;
    std::unique_ptr<GameObject> owned = parent_->detachChild(this);
    owned->parent_ = newParent;
    newParent->children_.push_back(std::move(owned));
    refreshActiveInHierarchy();
    if (wasActive != activeInHierarchy_) {
        app_.hierarchyActivityChanged(this, activeInHierarchy_);
    }
}

int GameObject::siblingIndex() const {
    if (parent_ == nullptr) {
        return 0;
    }
    const auto& list = parent_->children_;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == this) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

void GameObject::setSiblingIndex(int index) {
    if (parent_ == nullptr) {
        return;
    }
    auto& list = parent_->children_;
    const int from = siblingIndex();
    // The list holds at least this object, so the upper bound is never below 0. The target counts
    // as the final place: moving A in A B C D to 2 leaves B C D, then gives B C A D.
    const int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (from == to) {
        return;
    }
    std::unique_ptr<GameObject> owned = std::move(list[static_cast<std::size_t>(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(owned));
}

void GameObject::SetAsLastSibling() {
    if (parent_ != nullptr) {
        setSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
    }
}

void GameObject::SetAsFirstSibling() {
    setSiblingIndex(0);
}

// Matches one path part per level and takes the first child of that name, without going back to
// try a later namesake. An empty path gives this object itself.
GameObject* GameObject::findChild(std::string_view path) const {
    const GameObject* node = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (const auto& c : node->children_) {
            if (c->name == part) {
                next = c.get();
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        node = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(node);
}

// Searches a child's whole subtree before the next sibling, so a deep match under the first child
// wins over the second child.
GameObject* GameObject::findDescendant(std::string_view childName) const {
    for (const auto& c : children_) {
        if (c->name == childName) {
            return c.get();
        }
        if (GameObject* found = c->findDescendant(childName)) {
            return found;
        }
    }
    return nullptr;
}

void GameObject::refreshActiveInHierarchy() {
    const bool active = activeSelf_ && (parent_ == nullptr || parent_->activeInHierarchy_);
    if (active == activeInHierarchy_) {
        return; // nothing below can change either
    }
    activeInHierarchy_ = active;
    for (const auto& child : children_) {
        child->refreshActiveInHierarchy();
    }
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) {
        return;
    }
    const bool wasActive = activeInHierarchy_;
    activeSelf_ = active;
    refreshActiveInHierarchy();
    // Under an inactive parent the object's own flag changes but its effective state does not, so
    // nothing is reported.
    if (wasActive != activeInHierarchy_) {
        app_.hierarchyActivityChanged(this, activeInHierarchy_);
    }
}

void GameObject::attach(std::unique_ptr<Component> component) {
    component->gameObject_ = this;
    Component* raw = component.get();
    components_.push_back(std::move(component));
    app_.componentAttached(raw);
}

// Recurses up to the canvas size. With a parent 400 wide, anchors at 0.25 and 0.75 and size 20,
// the width is 0.5 * 400 + 20 = 220.
Vec2 GameObject::rectSize() const {
    const Vec2 parentSize = parent_ != nullptr ? parent_->rectSize() : app_.canvasSize();
    return {(rect.anchorMax.x - rect.anchorMin.x) * parentSize.x + rect.size.x,
            (rect.anchorMax.y - rect.anchorMin.y) * parentSize.y + rect.size.y};
}

Affine GameObject::localToParent() const {
    // Parent space has its origin at the parent's pivot.
    Vec2 anchorPoint{};
    if (parent_ != nullptr) {
        const Vec2 parentSize = parent_->rectSize();
        // The parent's lower left corner seen from its pivot: a width of 400 with pivot 0.5 gives
        // -200, so anchors 0.25 and 0.75 fall at -100 and 100.
        const Vec2 parentMin = {-parent_->rect.pivot.x * parentSize.x,
                                -parent_->rect.pivot.y * parentSize.y};
        const Vec2 anchorMin = {parentMin.x + rect.anchorMin.x * parentSize.x,
                                parentMin.y + rect.anchorMin.y * parentSize.y};
        const Vec2 anchorMax = {parentMin.x + rect.anchorMax.x * parentSize.x,
                                parentMin.y + rect.anchorMax.y * parentSize.y};
        anchorPoint = lerp(anchorMin, anchorMax, 0.f);
        anchorPoint = {anchorMin.x + (anchorMax.x - anchorMin.x) * rect.pivot.x,
                       anchorMin.y + (anchorMax.y - anchorMin.y) * rect.pivot.y};
    } else {
        // A root fills the canvas with its pivot where the pivot says.
        anchorPoint = {rect.pivot.x * app_.canvasSize().x, rect.pivot.y * app_.canvasSize().y};
    }
    // Applied right to left: scale and rotation act while the pivot is still at the origin, then
    // the translation places it.
    return Affine::translate(anchorPoint + rect.position) * Affine::rotate(rect.rotation) *
           Affine::scale(rect.scale);
}

Affine GameObject::localToWorld() const {
    Affine m = localToParent();
    for (const GameObject* p = parent_; p != nullptr; p = p->parent_) {
        m = p->localToParent() * m;
    }
    return m;
}

void GameObject::setWorldPosition(Vec2 world) {
    const Affine parentToWorld = parent_ != nullptr ? parent_->localToWorld() : Affine{};
    const Vec2 inParent = parentToWorld.inverse().apply(world);
    const Vec2 current = localToParent().apply({0, 0});
    // The position is added after rotation and scale, in parent space, so the difference between
    // two parent-space points corrects it directly.
    rect.position = rect.position + (inParent - current);
}

} // namespace engine
