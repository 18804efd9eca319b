/*
 * Hides the callable's type behind a table of three functions (invoke, move, destroy) and a small
 * buffer. The constructor picks the table that matches where it put the callable, and later calls,
 * moves and destruction go through that table without asking which kind it is. A null table
 * pointer is the empty state, and a Callback that has been moved from returns to it.
 */
#pragma once
// A move-only callable for delayed calls and tweens. The frame loop schedules thousands of short
// lambdas (a pointer and a few values); they live inline here, so scheduling one allocates
// nothing. Larger callables go to the heap.

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

template <class Signature> class Callback;

/// A move-only function object with room for small captures inside.
template <class R, class... Args> class Callback<R(Args...)> {
public:
    static constexpr std::size_t kInlineBytes = 48;

    Callback() = default;
    Callback(std::nullptr_t) {} // NOLINT(google-explicit-constructor): like std::function
    template <class F,
              class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Callback> &&
                                       std::is_invocable_r_v<R, std::decay_t<F>&, Args...>>>
    Callback(F&& f) { // NOLINT(google-explicit-constructor): lambdas convert as to std::function
        using Fn = std::decay_t<F>;
        // These types can hold null, so they are tested before being stored; otherwise a null
        // function pointer would make a Callback that reads as non-empty. The test is compiled for
        // them alone because a lambda with captures has no conversion to bool.
        if constexpr (std::is_same_v<Fn, std::function<R(Args...)>> || std::is_pointer_v<Fn> ||
                      std::is_member_pointer_v<Fn>) {
            if (!f) {
                return; // an empty function stays empty
            }
        }
        if constexpr (fitsInline<Fn>()) {
            ::new (static_cast<void*>(storage_)) Fn(std::forward<F>(f));
            ops_ = &kInlineOps<Fn>;
        } else {
            *reinterpret_cast<Fn**>(storage_) = new Fn(std::forward<F>(f));
            ops_ = &kHeapOps<Fn>;
        }
    }
    Callback(Callback&& other) noexcept { takeFrom(other); }
    Callback& operator=(Callback&& other) noexcept {
        if (this != &other) {
            // Has to come first: takeFrom overwrites the buffer without destroying its content,
            // and leaves ops_ as it is when `other` is empty.
            reset();
            takeFrom(other);
        }
        return *this;
    }
    Callback& operator=(std::nullptr_t) {
        reset();
        return *this;
    }
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;
    ~Callback() { reset(); }

    explicit operator bool() const { return ops_ != nullptr; }
    // The call is const but the callable is reached as non-const, so a mutable lambda may change
    // its captures. Calling an empty Callback throws.
    R operator()(Args... args) const {
        if (ops_ == nullptr) {
            throw std::bad_function_call();
        }
        return ops_->invoke(const_cast<unsigned char*>(storage_), std::forward<Args>(args)...);
    }

private:
    struct Ops {
        R (*invoke)(void* storage, Args&&... args);
        void (*move)(void* to, void* from); // move-constructs into `to`, destroys `from`
        void (*destroy)(void* storage);
    };

    // A move that can throw rules out inline storage, since moving a Callback is noexcept. With
    // 8-byte pointers, a lambda holding a pointer and two doubles takes 24 bytes and fits; one
    // capturing seven doubles takes 56 and goes to the heap.
    template <class Fn> static constexpr bool fitsInline() {
        return sizeof(Fn) <= kInlineBytes && alignof(Fn) <= alignof(std::max_align_t) &&
               std::is_nothrow_move_constructible_v<Fn>;
    }
    template <class Fn>
    static constexpr Ops kInlineOps = {
        [](void* s, Args&&... args) -> R {
            return std::invoke(*static_cast<Fn*>(s), std::forward<Args>(args)...);
        },
        [](void* to, void* from) {
            ::new (to) Fn(std::move(*static_cast<Fn*>(from)));
            static_cast<Fn*>(from)->~Fn();
        },
        [](void* s) { static_cast<Fn*>(s)->~Fn(); },
    };
    // Here the buffer holds just an Fn*, so a move copies the pointer and the callable stays where
    // it is.
    template <class Fn>
    static constexpr Ops kHeapOps = {
        [](void* s, Args&&... args) -> R {
            return std::invoke(**static_cast<Fn**>(s), std::forward<Args>(args)...);
        },
        [](void* to, void* from) { *static_cast<Fn**>(to) = *static_cast<Fn**>(from); },
        [](void* s) { delete *static_cast<Fn**>(s); },
    };

    void takeFrom(Callback& other) noexcept {
        if (other.ops_ != nullptr) {
            other.ops_->move(storage_, other.storage_);
            ops_ = other.ops_;
            // Ownership has passed on; without this both destructors would destroy the same
            // callable.
            other.ops_ = nullptr;
        }
    }
    void reset() {
        if (ops_ != nullptr) {
            ops_->destroy(storage_);
            ops_ = nullptr;
        }
    }

    const Ops* ops_ = nullptr;
    alignas(std::max_align_t) unsigned char storage_[kInlineBytes]{};
};

} // namespace engine
