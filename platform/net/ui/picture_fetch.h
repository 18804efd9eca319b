#pragma once
// The picture downloads' fetcher over the HTTP bindings.

#include <memory>

#include "platform/engine/picture_fetcher.h"
#include "platform/net/url_getter.h"

namespace net {

/// Fetches pictures with a UrlGetter.
class HttpPictureFetcher final : public engine::PictureFetcher {
public:
    explicit HttpPictureFetcher(std::unique_ptr<UrlGetter> getter);
    void get(std::uint64_t id, const std::string& url) override;
    void poll(std::vector<Answer>& out) override;

private:
    std::unique_ptr<UrlGetter> getter_;
};

} // namespace net
