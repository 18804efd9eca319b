/*
 * Keeps listeners under increasing ids and runs them in the order they were added when a button
 * accepts a click.
 */
#include "platform/engine/ui/button.h"

#include "platform/engine/game_object.h"

#include <algorithm>

namespace engine {

int Callbacks::AddListener(Listener listener) {
    const int id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void Callbacks::RemoveListener(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [id](const auto& l) { return l.first == id; }),
                     listeners_.end());
}

void Callbacks::Invoke() const {
    // A listener may change the list: call a copy.
    const auto copy = listeners_;
    for (const auto& [id, listener] : copy) {
        listener();
    }
}

bool Button::click() {
    if (!interactable || !isActiveAndEnabled()) {
        return false;
    }
    onClick.Invoke();
    return true;
}

} // namespace engine
