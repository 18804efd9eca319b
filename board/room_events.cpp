/*
 * Carries match events out through the current device's rooms client and back in to that device's
 * handlers. Each device has its own subscription record, found through App::current(), so the
 * right device must be current when these functions run. Both send and subscribe make sure the
 * record is hooked to the client; from then on the client's callback leads to dispatch, which
 * calls the handlers.
 */
#include "board/room_events.h"

#include "platform/engine/app.h"

#include <vector>

namespace {

// The current device's subscribers, and the rooms client they are hooked to.
struct Subscriptions {
    std::vector<std::pair<int, room_events::Handler>> handlers;
    int nextId = 1;
    net::RoomsClient* hookedClient = nullptr;
    int hookId = 0;
    std::function<void(std::uint8_t)> sendObserver;
};

Subscriptions& subscriptions() {
    return engine::App::current().singleton<Subscriptions>();
}

// Hooks the subscription list to the device's rooms client once it has one.
void hookClient() {
    engine::App& app = engine::App::current();
    Subscriptions& subs = subscriptions();
    net::RoomsClient* client = app.service<net::RoomsClient>();
    // A client that is already hooked is left alone; a second hook would deliver its events twice.
    if (client == nullptr || client == subs.hookedClient) {
        return;
    }
    // The hook id belongs to the old client, so it is used before both fields are overwritten.
    if (subs.hookedClient != nullptr) {
        subs.hookedClient->removeEventHandler(subs.hookId);
    }
    subs.hookedClient = client;
    engine::App* device = &app;
    subs.hookId = client->addEventHandler(
        [device](std::uint8_t code, const net::EventContent& content, int sender) {
            // Makes the hooked device current during delivery, because dispatch looks up its
            // handlers through App::current().
            engine::App::Scope scope(*device);
            room_events::dispatch(code, content, sender);
        });
}

} // namespace

namespace room_events {

bool send(std::uint8_t code, const net::EventContent& content, net::EventReceivers receivers) {
    net::RoomsClient* client = engine::App::current().service<net::RoomsClient>();
    if (client == nullptr || !client->inRoom()) {
        return false;
    }
    hookClient();
    if (subscriptions().sendObserver) {
        subscriptions().sendObserver(code);
    }
    return client->raiseEvent(code, content, receivers);
}

void observeSends(std::function<void(std::uint8_t)> observer) {
    subscriptions().sendObserver = std::move(observer);
}

int subscribe(Handler handler) {
    hookClient();
    Subscriptions& subs = subscriptions();
    // Ids count up and are not reused, so an old id cannot remove a later handler.
    const int id = subs.nextId++;
    subs.handlers.emplace_back(id, std::move(handler));
    return id;
}

void unsubscribe(int id) {
    auto& list = subscriptions().handlers;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->first == id) {
            list.erase(it);
            return;
        }
    }
}

void dispatch(std::uint8_t code, const net::EventContent& content, int senderActor) {
    // Handlers may unsubscribe while we call them: call a copy, skipping removed ones.
    const auto copy = subscriptions().handlers;
    for (const auto& [id, handler] : copy) {
        // Looked up again before each call, as the previous handler may have changed the list.
        // Handlers added during delivery are not in the copy and first hear the next event.
        const auto& live = subscriptions().handlers;
        bool present = false;
        for (const auto& entry : live) {
            present = present || entry.first == id;
        }
        if (present) {
            handler(code, content, senderActor);
        }
    }
}

} // namespace room_events
