#pragma once
// Match events between the devices of a room: sending through the device's rooms client, and
// one subscription list that the match components join while they live. Without a room (a local
// match) a send goes nowhere.

#include "core/enums.h"
#include "platform/net/rooms_client.h"

#include <cstdint>
#include <functional>

namespace room_events {

/// Handler of an incoming event: code, content, sender's actor number.
using Handler = std::function<void(std::uint8_t, const net::EventContent&, int)>;

/// Sends reliably to the others (or to all) when the device is in a room; returns whether it went.
bool send(std::uint8_t code, const net::EventContent& content,
          net::EventReceivers receivers = net::EventReceivers::Others);
inline bool send(EnumGame code, const net::EventContent& content) {
    return send(static_cast<std::uint8_t>(code), content);
}
inline bool send(EnumPhoton code, const net::EventContent& content,
                 net::EventReceivers receivers = net::EventReceivers::Others) {
    return send(static_cast<std::uint8_t>(code), content, receivers);
}

/// Calls `observer` with the code of every event the current device sends into a room (the
/// multi-device harness counts them); an empty one stops it.
void observeSends(std::function<void(std::uint8_t)> observer);

/// Adds a handler for the current device; returns its id.
int subscribe(Handler handler);
void unsubscribe(int id);
/// Delivers an event to the current device's handlers (the rooms client's callback calls this).
void dispatch(std::uint8_t code, const net::EventContent& content, int senderActor);

} // namespace room_events
