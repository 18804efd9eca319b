#include "scenes/analytics_initializer.h"

#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/net/analytics_client.h"

namespace scenes {

namespace {

constexpr const char* kObjectName = "AnalyticsInitializer";

} // namespace

void AnalyticsInitializer::Start() {
    net::AnalyticsClient* analytics = app().service<net::AnalyticsClient>();
    if (analytics == nullptr) {
        return; // an offline device logs its events to the console only
    }
    // The device, not the component: the answer may come after a scene load.
    engine::App* device = &app();
    analytics->checkAndFixDependencies([device] {
        if (net::AnalyticsClient* client = device->service<net::AnalyticsClient>()) {
            client->setCollectionEnabled(true);
        }
    });
}

void installAnalyticsInitializer(engine::App& app) {
    if (app.persistentRoot().findChild(kObjectName) != nullptr) {
        return;
    }
    engine::GameObject* holder = app.createObject(kObjectName);
    holder->addComponent<AnalyticsInitializer>();
    app.DontDestroyOnLoad(holder);
}

} // namespace scenes
