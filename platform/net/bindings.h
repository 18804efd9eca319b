#pragma once
// Factories of the client bindings.

#include <memory>

#include "platform/net/chat_client.h"
#include "platform/net/memory_network.h"
#include "platform/net/rooms_client.h"

namespace net {

/// Rooms client over WebSocket ("ws://host:port"); one I/O thread per client.
std::unique_ptr<RoomsClient> makeWebSocketRoomsClient();
/// Chat client over WebSocket; one I/O thread per client.
std::unique_ptr<ChatClient> makeWebSocketChatClient();
/// Rooms client over the in-memory network; address is the listener's name.
std::unique_ptr<RoomsClient>
makeMemoryRoomsClient(MemoryNetwork& network, LinkQuality toServer = {}, LinkQuality toClient = {});
/// Chat client over the in-memory network.
std::unique_ptr<ChatClient> makeMemoryChatClient(MemoryNetwork& network, LinkQuality toServer = {},
                                                 LinkQuality toClient = {});

} // namespace net
