#pragma once
// Waiting routines as C++20 coroutines:
//
//   engine::Routine walk() {
//       co_await engine::WaitForSeconds{0.2f};
//       co_await engine::NextFrame{};
//       co_await other();              // runs a nested routine to its end
//   }
//   component->StartCoroutine(walk());
//
// A routine belongs to the component that started it and is destroyed with it.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace engine {

class Component;

/// Identifies a started routine.
using RoutineId = std::uint64_t;

/// A coroutine that the App resumes on its clock.
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        RoutineId id = 0;                     // of the top-level routine this one runs in
        std::coroutine_handle<> continuation; // the routine awaiting this one, if nested

        Routine get_return_object() { return Routine{Handle::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept {
                if (auto next = h.promise().continuation) {
                    return next;
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        // Frames come from a per-thread pool by size: pawns start a routine for every step.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size);
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() { reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    /// Gives up ownership of the frame (the App takes it when the routine starts).
    Handle release() { return std::exchange(handle_, {}); }

    /// Awaiting a routine runs it inside the awaiting one and continues when it ends.
    auto operator co_await() && noexcept {
        struct Awaiter {
            Handle nested;
            bool await_ready() const noexcept { return !nested || nested.done(); }
            std::coroutine_handle<> await_suspend(Handle outer) noexcept {
                nested.promise().id = outer.promise().id;
                nested.promise().continuation = outer;
                return nested;
            }
            void await_resume() const noexcept {}
        };
        return Awaiter{handle_};
    }

private:
    void reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    Handle handle_;
};

/// Resumes after the given scaled seconds (frozen while the time scale is 0).
struct WaitForSeconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Resumes after the given real (unscaled) seconds.
struct WaitForSecondsRealtime {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Resumes in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Resumes in the first frame in which the condition holds (checked once per frame).
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition && condition(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

} // namespace engine
