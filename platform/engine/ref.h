#pragma once
// References to scene objects and components that read empty once their target is destroyed:
//
//   engine::Ref<Button> ok = button;   // any GameObject or Component, or an interface of one
//   app.destroy(button->gameObject());
//   app.step(dt);                      // destruction happens at the end of the frame
//   ok == nullptr;                     // true: no dangling address
//
// The first reference made to a target gives it a small shared record; the target marks it dead
// when it goes, and the last of the two to let go frees it. Nothing is paid by targets that are
// never referred to. A device runs on one thread, so the count is a plain integer.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace engine {

namespace detail {
/// Shared by a target and the references to it.
struct Lifeline {
    std::uint32_t holders = 1; // the references, plus the target while it lives
    bool alive = true;
};

inline void hold(Lifeline* line) {
    if (line != nullptr) {
        ++line->holders;
    }
}

inline void release(Lifeline* line) {
    if (line != nullptr && --line->holders == 0) {
        delete line;
    }
}
} // namespace detail

/// Base of whatever a Ref can point at (GameObject and Component).
class Tracked {
public:
    Tracked() = default;
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;

protected:
    ~Tracked() { endLife(); }
    /// Every reference to this reads empty from now on, and no new one can be made.
    void endLife() {
        if (auto* line = current()) {
            line->alive = false;
            detail::release(line);
        }
        state_ = kEnded;
    }

private:
    template <class> friend class Ref;
    /// Null once the target has ended: a reference made then is empty from the start.
    detail::Lifeline* lifeline() const {
        if (state_ == kNone) {
            state_ = reinterpret_cast<std::uintptr_t>(new detail::Lifeline{});
        }
        return current();
    }
    detail::Lifeline* current() const {
        // The word holds either a marker or the record's address, so it is cast back here.
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        return state_ > kEnded ? reinterpret_cast<detail::Lifeline*>(state_) : nullptr;
    }

    // One word, as every object and component carries it: no record yet, ended, or the record.
    static constexpr std::uintptr_t kNone = 0;
    static constexpr std::uintptr_t kEnded = 1;
    mutable std::uintptr_t state_ = kNone;
};

/// A pointer to a GameObject or Component (or an interface a component implements) that turns
/// null when its target is destroyed. Converts to T* where a plain pointer is expected.
template <class T> class Ref {
public:
    Ref() = default;
    // Implicit, so that a reference is assigned, passed and compared like the pointer it replaces.
    Ref(std::nullptr_t) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(U* target)
        : target_(target), line_(lifelineOf(target)) {
        detail::hold(line_);
        if (line_ == nullptr) {
            target_ = nullptr;
        }
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : target_(other.target_), line_(other.line_) {
        detail::hold(line_);
    }
    Ref(const Ref& other) : target_(other.target_), line_(other.line_) { detail::hold(line_); }
    Ref(Ref&& other) noexcept : target_(other.target_), line_(other.line_) {
        other.target_ = nullptr;
        other.line_ = nullptr;
    }
    // Self-assignment is safe: the record is held again before it is let go.
    Ref& operator=(const Ref& other) { // NOLINT(bugprone-unhandled-self-assignment)
        detail::hold(other.line_);
        detail::release(line_);
        target_ = other.target_;
        line_ = other.line_;
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            detail::release(line_);
            target_ = other.target_;
            line_ = other.line_;
            other.target_ = nullptr;
            other.line_ = nullptr;
        }
        return *this;
    }
    ~Ref() { detail::release(line_); }

    /// The target, or null when there is none or it has been destroyed.
    T* get() const { return line_ != nullptr && line_->alive ? target_ : nullptr; }
    operator T*() const { return get(); }
    T* operator->() const {
        T* target = get();
        assert(target != nullptr && "reference to a destroyed or missing target");
        return target;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { *this = Ref{}; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    // A template, so that a plain pointer of any matching type compares without a conversion
    // that the built-in pointer comparison would tie with.
    template <class U>
    requires std::is_convertible_v<U*, const T*>
    friend bool operator==(const Ref& a, U* b) { return a.get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    template <class> friend class Ref;

    template <class U> static detail::Lifeline* lifelineOf(U* target) {
        if (target == nullptr) {
            return nullptr;
        }
        if constexpr (std::is_base_of_v<Tracked, U>) {
            return static_cast<const Tracked*>(target)->lifeline();
        } else {
            // An interface: the component behind it carries the record.
            static_assert(std::is_polymorphic_v<U>, "Ref needs a GameObject or a Component");
            const auto* tracked = dynamic_cast<const Tracked*>(target);
            assert(tracked != nullptr && "Ref needs a GameObject or a Component");
            return tracked != nullptr ? tracked->lifeline() : nullptr;
        }
    }

    T* target_ = nullptr;
    detail::Lifeline* line_ = nullptr;
};

} // namespace engine
