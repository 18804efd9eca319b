/*
 * Builds ready clients by joining a protocol client to the transport beneath it: rooms and chat
 * clients get a link, backend and social clients get an HTTP channel. The transport is either real
 * sockets or a MemoryNetwork, and the caller owns the result. The in-memory rooms, chat and social
 * clients carry a clock that refers to the network, so the network must outlive them.
 */
#include "platform/net/bindings.h"

#include "platform/net/link.h"
#include "platform/net/protocol_chat_client.h"
#include "platform/net/protocol_rooms_client.h"

namespace net {
namespace {

/// The in-memory network's virtual clock as the links' time.
std::shared_ptr<KeepAliveClock> memoryClock(const MemoryNetwork& network) {
    // The lambda holds a reference and reads now() when called, so for these links time stands
    // still until the network's own clock moves.
    return std::make_shared<KeepAliveClock>([&network] { return network.now(); });
}

} // namespace

DeviceClients makeWebSocketClients() {
    // One clock serves both clients and their links, so the times they read are comparable; the
    // links themselves are separate, one for rooms and one for chat.
    const auto clock = KeepAliveClock::steady();
    return {std::make_unique<ProtocolRoomsClient>(makeWebSocketLink(clock), clock),
            std::make_unique<ProtocolChatClient>(makeWebSocketLink(clock), clock)};
}

DeviceClients makeMemoryClients(MemoryNetwork& network, LinkQuality toServer,
                                LinkQuality toClient) {
    // The two qualities describe the two directions of a link, and the rooms and chat links get
    // the same pair.
    const auto clock = memoryClock(network);
    return {std::make_unique<ProtocolRoomsClient>(
                makeMemoryLink(network, toServer, toClient, clock), clock),
            std::make_unique<ProtocolChatClient>(makeMemoryLink(network, toServer, toClient, clock),
                                                 clock)};
}

std::unique_ptr<RoomsClient> makeWebSocketRoomsClient() {
    const auto clock = KeepAliveClock::steady();
    return std::make_unique<ProtocolRoomsClient>(makeWebSocketLink(clock), clock);
}

std::unique_ptr<ChatClient> makeWebSocketChatClient() {
    const auto clock = KeepAliveClock::steady();
    return std::make_unique<ProtocolChatClient>(makeWebSocketLink(clock), clock);
}

std::unique_ptr<RoomsClient> makeMemoryRoomsClient(MemoryNetwork& network, LinkQuality toServer,
                                                   LinkQuality toClient) {
    const auto clock = memoryClock(network);
    return std::make_unique<ProtocolRoomsClient>(makeMemoryLink(network, toServer, toClient, clock),
                                                 clock);
}

std::unique_ptr<ChatClient> makeMemoryChatClient(MemoryNetwork& network, LinkQuality toServer,
                                                 LinkQuality toClient) {
    const auto clock = memoryClock(network);
    return std::make_unique<ProtocolChatClient>(makeMemoryLink(network, toServer, toClient, clock),
                                                clock);
}

std::unique_ptr<HttpBackendClient> makeHttpBackendClient(const std::string& address,
                                                         std::chrono::milliseconds timeout) {
    // The time-out is handed to the channel; the client itself is not told of it.
    return std::make_unique<HttpBackendClient>(makeSocketHttpChannel(address, timeout));
}

std::unique_ptr<HttpBackendClient>
makeMemoryBackendClient(MemoryNetwork& network, const std::string& address, LinkQuality toServer,
                        LinkQuality toClient, std::chrono::milliseconds timeout) {
    return std::make_unique<HttpBackendClient>(
        makeMemoryHttpChannel(network, address, toServer, toClient, timeout));
}

std::unique_ptr<HttpSocialClient> makeHttpSocialClient(const std::string& address,
                                                       const std::string& appId,
                                                       std::chrono::milliseconds timeout) {
    // The client takes its time as whole Unix seconds, hence system_clock: the epoch of
    // steady_clock is unspecified. The cast drops the fraction, so 1,000.9 seconds gives 1000.
    return std::make_unique<HttpSocialClient>(makeSocketHttpChannel(address, timeout), appId, [] {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
    });
}

std::unique_ptr<HttpSocialClient>
makeMemorySocialClient(MemoryNetwork& network, const std::string& address, const std::string& appId,
                       LinkQuality toServer, LinkQuality toClient, int64_t unixStart) {
    return std::make_unique<HttpSocialClient>(
        makeMemoryHttpChannel(network, address, toServer, toClient, kDefaultHttpTimeout), appId,
        [&network, unixStart] {
            // Virtual time is added in whole seconds: a unixStart of 1,000 with the network at
            // 2,500 ms gives 1,002. The start is captured by value, the network by reference.
            return unixStart +
                   std::chrono::duration_cast<std::chrono::seconds>(network.now()).count();
        });
}

} // namespace net
