/*
 * Registers the first copy and keeps its object across loads. The app holds one registration for
 * this type, so a second object carrying it is destroyed.
 */
#include "menu/do_not_destroy.h"

#include "platform/engine/app.h"

DoNotDestroy* DoNotDestroy::Instance() {
    engine::App* app = engine::App::currentOrNull();
    return app == nullptr ? nullptr : app->instance<DoNotDestroy>();
}

void DoNotDestroy::Awake() {
    if (Instance() != nullptr && Instance() != this) {
        app().destroy(gameObject());
        return;
    }
    app().setInstance(this);
    app().DontDestroyOnLoad(gameObject());
}

void DoNotDestroy::OnDestroy() {
    if (Instance() == this) {
        app().setInstance<DoNotDestroy>(nullptr);
    }
}
