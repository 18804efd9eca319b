#pragma once
// A clickable element with removable listeners.

#include "platform/engine/component.h"

#include <functional>
#include <vector>

namespace engine {

/// A list of callbacks without arguments.
class Callbacks {
public:
    using Listener = std::function<void()>;
    int AddListener(Listener listener);
    void RemoveListener(int id);
    void RemoveAllListeners() { listeners_.clear(); }
    void Invoke() const;
    std::size_t listenerCount() const { return listeners_.size(); }

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

/// A button; clicks arrive from the window or from tests through click().
class Button : public Component {
public:
    bool interactable = true;
    Callbacks onClick;
    /// A click as a finger would give it: ignored unless interactable and active.
    bool click();
};

} // namespace engine
