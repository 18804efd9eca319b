#include "platform/engine/routine.h"

#include "platform/engine/app.h"

#include <exception>

namespace engine {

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
