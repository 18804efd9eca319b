#include "platform/net/bindings.h"

#include "platform/net/link.h"
#include "platform/net/protocol_chat_client.h"
#include "platform/net/protocol_rooms_client.h"

namespace net {

std::unique_ptr<RoomsClient> makeWebSocketRoomsClient() {
    return std::make_unique<ProtocolRoomsClient>(makeWebSocketLink());
}

std::unique_ptr<ChatClient> makeWebSocketChatClient() {
    return std::make_unique<ProtocolChatClient>(makeWebSocketLink());
}

std::unique_ptr<RoomsClient> makeMemoryRoomsClient(MemoryNetwork& network, LinkQuality toServer,
                                                   LinkQuality toClient) {
    return std::make_unique<ProtocolRoomsClient>(makeMemoryLink(network, toServer, toClient));
}

std::unique_ptr<ChatClient> makeMemoryChatClient(MemoryNetwork& network, LinkQuality toServer,
                                                 LinkQuality toClient) {
    return std::make_unique<ProtocolChatClient>(makeMemoryLink(network, toServer, toClient));
}

} // namespace net
