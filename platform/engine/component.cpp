/*
 * Passes a component's delayed calls and routines to its App, with the component as their owner so
 * they can later be cancelled together. The App is reached through gameObject_, so apart from
 * setEnabled these methods need an attached component.
 */
#include "platform/engine/component.h"

#include "platform/engine/app.h"

namespace engine {

App& Component::app() const {
    return gameObject_->app();
}

void Component::setEnabled(bool value) {
    if (enabled_ == value) {
        return;
    }
    enabled_ = value;
    // Before attachment there is no App to tell, so just the flag changes.
    if (gameObject_ != nullptr) {
        app().componentEnabledChanged(this);
    }
}

void Component::Invoke(std::string_view name, float delaySeconds, Callback<void()> call) {
    App& a = app();
    a.scheduler().schedule(a.preciseTime() + delaySeconds, std::move(call), this, name);
}

void Component::InvokeRepeating(std::string_view name, float delaySeconds, float repeatSeconds,
                                Callback<void()> call) {
    App& a = app();
    // A negative period is passed on as 0.
    a.scheduler().schedule(a.preciseTime() + delaySeconds, std::move(call), this, name,
                           repeatSeconds > 0 ? repeatSeconds : 0);
}

void Component::CancelInvoke(std::string_view name) {
    // An empty name would otherwise make the same scheduler call as CancelInvoke() without
    // arguments.
    if (!name.empty()) {
        app().scheduler().cancel(this, name);
    }
}

void Component::CancelInvoke() {
    app().scheduler().cancel(this, {});
}

bool Component::IsInvoking(std::string_view name) const {
    return app().scheduler().isScheduled(this, name);
}

RoutineId Component::StartCoroutine(Routine routine) {
    return app().startRoutine(this, std::move(routine));
}

void Component::StopCoroutine(RoutineId id) {
    app().stopRoutine(id);
}

void Component::StopAllCoroutines() {
    app().stopRoutines(this);
}

} // namespace engine
