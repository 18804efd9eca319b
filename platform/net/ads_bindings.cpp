/*
 * Builds the advertising client over either of two HTTP channels, a socket or the in-memory
 * network; the client gets the channel at construction and is otherwise the same.
 */
#include "platform/net/ads_bindings.h"

namespace net {

std::unique_ptr<HttpAdsClient> makeHttpAdsClient(const std::string& address,
                                                 std::chrono::milliseconds timeout) {
    return std::make_unique<HttpAdsClient>(makeSocketHttpChannel(address, timeout));
}

std::unique_ptr<HttpAdsClient> makeMemoryAdsClient(MemoryNetwork& network,
                                                   const std::string& address, LinkQuality toServer,
                                                   LinkQuality toClient) {
    // Unlike the socket variant, callers cannot choose the timeout here.
    return std::make_unique<HttpAdsClient>(
        makeMemoryHttpChannel(network, address, toServer, toClient, kDefaultHttpTimeout));
}

} // namespace net
