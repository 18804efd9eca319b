/*
 * Splits an address into origin and target and sends each GET through the channel kept for its
 * origin. Results, including those for addresses refused on the spot, are handed over by poll().
 * No lock is taken here, so get() and poll() belong on one thread.
 */
#include "platform/net/url_getter.h"

#include <utility>

namespace net {

std::optional<HttpAddress> splitHttpAddress(const std::string& url) {
    constexpr std::string_view scheme = "http://";
    if (!url.starts_with(scheme)) {
        return std::nullopt;
    }
    const auto slash = url.find('/', scheme.size());
    std::string origin = url.substr(0, slash);
    std::string target = slash == std::string::npos ? "/" : url.substr(slash);
    const std::string host = origin.substr(scheme.size());
    if (host.empty() || host.find_first_of("?# @") != std::string::npos) {
        return std::nullopt;
    }
    return HttpAddress{std::move(origin), std::move(target)};
}

UrlGetter::UrlGetter(ChannelMaker makeChannel) : makeChannel_(std::move(makeChannel)) {}

void UrlGetter::get(uint64_t id, const std::string& url) {
    const auto address = splitHttpAddress(url);
    if (!address) {
        refused_.push_back({id, HttpFailure::ConnectFailed, 0, {}, {}});
        return;
    }
    auto& channel = channels_[address->origin];
    if (!channel) {
        channel = makeChannel_(address->origin);
    }
    HttpCall call;
    call.method = "GET";
    call.target = address->target;
    call.contentType.clear();
    channel->send(id, std::move(call));
}

void UrlGetter::poll(std::vector<HttpOutcome>& out) {
    for (auto& outcome : refused_) {
        out.push_back(std::move(outcome));
    }
    refused_.clear();
    for (auto& [origin, channel] : channels_) {
        channel->poll(out);
    }
}

std::unique_ptr<UrlGetter> makeSocketUrlGetter(std::chrono::milliseconds timeout) {
    return std::make_unique<UrlGetter>(
        [timeout](const std::string& origin) { return makeSocketHttpChannel(origin, timeout); });
}

std::unique_ptr<UrlGetter> makeMemoryUrlGetter(MemoryNetwork& network, LinkQuality toServer,
                                               LinkQuality toClient,
                                               std::chrono::milliseconds timeout) {
    // The network is held by reference and used whenever a new origin turns up, so it must outlive
    // the getter.
    return std::make_unique<UrlGetter>(
        [&network, toServer, toClient, timeout](const std::string& origin) {
            return makeMemoryHttpChannel(network, origin.substr(std::string_view("http://").size()),
                                         toServer, toClient, timeout);
        });
}

} // namespace net
