#pragma once
// Factories of the advertising client: HTTP to a game server's house ads, by socket or over the
// in-memory network.

#include <chrono>
#include <memory>
#include <string>

#include "platform/memnet/memory_network.h"
#include "platform/net/http_ads_client.h"

namespace net {

/// Over HTTP to the server at "http://host:port" (or its "ws://" address).
std::unique_ptr<HttpAdsClient>
makeHttpAdsClient(const std::string& address,
                  std::chrono::milliseconds timeout = kDefaultHttpTimeout);
/// Over the in-memory network to the server listening as `address`.
std::unique_ptr<HttpAdsClient> makeMemoryAdsClient(MemoryNetwork& network,
                                                   const std::string& address,
                                                   LinkQuality toServer = {},
                                                   LinkQuality toClient = {});

} // namespace net
