#pragma once
// GETs of whole "http://" addresses, for bodies that come from wherever an address points (a
// profile picture). One kept-alive channel per origin, made when the origin is first asked for.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/memnet/memory_network.h"
#include "platform/net/http_channel.h"

namespace net {

/// An address split into the server it names and what to ask it for.
struct HttpAddress {
    std::string origin; ///< "http://host" or "http://host:port"
    std::string target; ///< path and query, "/" at least
};
/// nullopt unless the address is "http://host[:port][/...]".
std::optional<HttpAddress> splitHttpAddress(const std::string& url);

/// GETs by address; outcomes wait until poll().
class UrlGetter {
public:
    using ChannelMaker = std::function<std::unique_ptr<HttpChannel>(const std::string& origin)>;

    explicit UrlGetter(ChannelMaker makeChannel);
    /// Starts a GET; its outcome comes from a later poll() under `id`. An address that is not
    /// "http://" fails with ConnectFailed.
    void get(uint64_t id, const std::string& url);
    void poll(std::vector<HttpOutcome>& out);

private:
    ChannelMaker makeChannel_;
    std::map<std::string, std::unique_ptr<HttpChannel>> channels_;
    std::vector<HttpOutcome> refused_;
};

/// Over TCP, one I/O thread per origin.
std::unique_ptr<UrlGetter>
makeSocketUrlGetter(std::chrono::milliseconds timeout = kDefaultHttpTimeout);
/// Over the in-memory network: the address's host is the listener's name.
std::unique_ptr<UrlGetter>
makeMemoryUrlGetter(MemoryNetwork& network, LinkQuality toServer = {}, LinkQuality toClient = {},
                    std::chrono::milliseconds timeout = kDefaultHttpTimeout);

} // namespace net
