#pragma once
// Listeners called in the order they were added, safe against adding or removing one while a
// callback runs (a removed listener gets nothing more, an added one starts with the next call).

#include <algorithm>
#include <vector>

namespace net {

/// Ordered, re-entrancy-safe list of listener pointers.
template <typename Listener> class ListenerList {
public:
    void add(Listener& listener) {
        if (std::find(items_.begin(), items_.end(), &listener) == items_.end())
            items_.push_back(&listener);
    }
    void remove(Listener& listener) { std::erase(items_, &listener); }

    template <typename Fn> void each(Fn&& fn) {
        const auto snapshot = items_;
        for (auto* listener : snapshot)
            if (std::find(items_.begin(), items_.end(), listener) != items_.end())
                fn(*listener);
    }

private:
    std::vector<Listener*> items_;
};

} // namespace net
