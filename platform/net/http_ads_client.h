#pragma once
// The advertising client over HTTP to the server's house-ads routes (server/ads/ads_service.h):
// a load asks for a fill, then fetches the creative's picture; shows go to the presenter and
// report impressions, clicks and rewards back. Works on any HttpChannel.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/net/ads_client.h"
#include "platform/net/http_channel.h"

namespace net {

/// AdsClient of HTTP requests; every callback is delivered in service().
class HttpAdsClient final : public AdsClient {
public:
    explicit HttpAdsClient(std::unique_ptr<HttpChannel> channel);
    ~HttpAdsClient() override;
    HttpAdsClient(const HttpAdsClient&) = delete;
    HttpAdsClient& operator=(const HttpAdsClient&) = delete;

    void initialize(std::function<void(const InitializationStatus&)> onDone) override;
    void setRequestConfiguration(const RequestConfiguration& configuration) override;
    std::shared_ptr<BannerAd> createBanner(const std::string& unitId,
                                           BannerPosition position) override;
    void loadInterstitial(const std::string& unitId, FullScreenLoaded onLoaded) override;
    void loadRewarded(const std::string& unitId, FullScreenLoaded onLoaded) override;
    void loadAppOpen(const std::string& unitId, FullScreenLoaded onLoaded) override;
    void setPresenter(AdPresenter* presenter) override;
    void service() override;

    /// State shared with the adverts it made, which may outlive the client.
    struct Core;

private:
    void loadFullScreen(AdFormat format, const std::string& unitId, FullScreenLoaded onLoaded);

    std::shared_ptr<Core> core_;
};

} // namespace net
