#pragma once
// Factories of the client bindings. A device makes its rooms and chat clients together, so that
// they share one keep-alive clock; the single factories give a client a clock of its own. The
// backend and social clients speak HTTP to the same server.

#include <chrono>
#include <memory>
#include <string>

#include "platform/memnet/memory_network.h"
#include "platform/net/chat_client.h"
#include "platform/net/http_backend_client.h"
#include "platform/net/http_channel.h"
#include "platform/net/http_social_client.h"
#include "platform/net/rooms_client.h"

namespace net {

/// A device's rooms and chat clients, sharing one background time-out and keep-alive clock.
struct DeviceClients {
    std::unique_ptr<RoomsClient> rooms;
    std::unique_ptr<ChatClient> chat;
};

/// Both clients over WebSocket ("ws://host:port"); one I/O thread per client.
DeviceClients makeWebSocketClients();
/// Both clients over the in-memory network; the address is the listener's name.
DeviceClients makeMemoryClients(MemoryNetwork& network, LinkQuality toServer = {},
                                LinkQuality toClient = {});

/// Rooms client over WebSocket with a keep-alive clock of its own.
std::unique_ptr<RoomsClient> makeWebSocketRoomsClient();
/// Chat client over WebSocket with a keep-alive clock of its own.
std::unique_ptr<ChatClient> makeWebSocketChatClient();
/// Rooms client over the in-memory network with a keep-alive clock of its own.
std::unique_ptr<RoomsClient>
makeMemoryRoomsClient(MemoryNetwork& network, LinkQuality toServer = {}, LinkQuality toClient = {});
/// Chat client over the in-memory network with a keep-alive clock of its own.
std::unique_ptr<ChatClient> makeMemoryChatClient(MemoryNetwork& network, LinkQuality toServer = {},
                                                 LinkQuality toClient = {});

/// Backend client over HTTP to the server at "http://host:port" (or its "ws://" address).
std::unique_ptr<HttpBackendClient>
makeHttpBackendClient(const std::string& address,
                      std::chrono::milliseconds timeout = kDefaultHttpTimeout);
/// Backend client over the in-memory network to the server listening as `address`.
std::unique_ptr<HttpBackendClient>
makeMemoryBackendClient(MemoryNetwork& network, const std::string& address,
                        LinkQuality toServer = {}, LinkQuality toClient = {},
                        std::chrono::milliseconds timeout = kDefaultHttpTimeout);

/// Social client over HTTP to the server's sandbox; tokens expire on the system clock.
std::unique_ptr<HttpSocialClient>
makeHttpSocialClient(const std::string& address, const std::string& appId,
                     std::chrono::milliseconds timeout = kDefaultHttpTimeout);
/// Social client over the in-memory network; tokens expire on the network's clock, whose unix
/// time starts at `unixStart` (the memory server's default).
std::unique_ptr<HttpSocialClient>
makeMemorySocialClient(MemoryNetwork& network, const std::string& address, const std::string& appId,
                       LinkQuality toServer = {}, LinkQuality toClient = {},
                       int64_t unixStart = 1'800'000'000);

} // namespace net
