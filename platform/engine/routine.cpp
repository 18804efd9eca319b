#include "platform/engine/routine.h"

#include "platform/engine/app.h"

#include <array>
#include <exception>
#include <new>

namespace engine {

namespace {

// Freed frames wait in lists by size class (64-byte steps up to 1 KiB) for the next routine of
// that size; larger frames go straight to the heap.
constexpr std::size_t kFrameGrain = 64;
#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer every frame goes back to the heap, so a use after free is seen.
constexpr std::size_t kFrameClasses = 0;
#else
constexpr std::size_t kFrameClasses = 16;
#endif

struct FreeFrame {
    FreeFrame* next;
};

struct FramePool {
    std::array<FreeFrame*, kFrameClasses + 1> lists{}; // one spare: never empty under ASan
    ~FramePool();
};

// Trivially destructible, so it can still be read while the thread's other locals go.
thread_local bool framePoolGone = false;
thread_local FramePool framePool;

FramePool::~FramePool() {
    framePoolGone = true;
    for (FreeFrame* head : lists) {
        while (head != nullptr) {
            FreeFrame* next = head->next;
            ::operator delete(head);
            head = next;
        }
    }
}

std::size_t frameClass(std::size_t size) {
    return (size + kFrameGrain - 1) / kFrameGrain;
}

} // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t c = frameClass(size);
    if (c == 0 || c > kFrameClasses || framePoolGone) {
        return ::operator new(size);
    }
    FreeFrame*& head = framePool.lists[c - 1];
    if (head == nullptr) {
        return ::operator new(c* kFrameGrain);
    }
    FreeFrame* frame = head;
    head = frame->next;
    return frame;
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) {
    const std::size_t c = frameClass(size);
    if (c == 0 || c > kFrameClasses || framePoolGone) {
        ::operator delete(frame);
        return;
    }
    FreeFrame*& head = framePool.lists[c - 1];
    head = ::new (frame) FreeFrame{head};
}

void Routine::promise_type::unhandled_exception() {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        logError(std::string("routine stopped by an exception: ") + e.what());
    } catch (...) {
        logError("routine stopped by an exception");
    }
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
    App::current().resumeRoutineAfter(h.promise().id, h, seconds, true);
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
    App::current().resumeRoutineAfter(h.promise().id, h, seconds, false);
}

void NextFrame::await_suspend(Routine::Handle h) const {
    App::current().resumeRoutineNextFrame(h.promise().id, h);
}

void WaitUntil::await_suspend(Routine::Handle h) const {
    App::current().resumeRoutineWhen(h.promise().id, h, condition);
}

} // namespace engine
