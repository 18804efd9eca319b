#pragma once
// The social client over HTTP to the server's social sandbox routes (server/social/
// social_service.h): the game's own sign-in dialog (choices, then grant), Graph reads, app
// requests and shares, on any HttpChannel.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/net/http_channel.h"
#include "platform/net/social_client.h"

namespace net {

/// SocialClient of HTTP requests; answers are delivered in service().
class HttpSocialClient final : public SocialClient {
public:
    /// `appId` is the client_id of the sign-in; `unixNow` the clock that tokens expire on.
    HttpSocialClient(std::unique_ptr<HttpChannel> channel, std::string appId,
                     std::function<int64_t()> unixNow);
    ~HttpSocialClient() override;
    HttpSocialClient(const HttpSocialClient&) = delete;
    HttpSocialClient& operator=(const HttpSocialClient&) = delete;

    void initialize(InitCallback onInitialized, HideGameCallback onHideGame) override;
    bool isInitialized() const override { return initialized_; }
    void activateApp() override { ++activations_; }
    void logInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(SocialLoginResult)> onResult) override;
    std::optional<SocialAccessToken> currentAccessToken() const override;
    void graphGet(const std::string& query,
                  std::function<void(SocialGraphResult)> onResult) override;
    void appRequest(const std::string& message, const std::vector<std::string>& to,
                    std::function<void(SocialAppRequestResult)> onResult) override;
    void shareLink(const std::string& link,
                   std::function<void(SocialShareResult)> onResult) override;
    void shareLinkWithTitle(const std::string& link, const std::string& title,
                            std::function<void(SocialShareResult)> onResult) override;
    void setPresenter(SignInPresenter* presenter) override { presenter_ = presenter; }
    void service() override;

    /// How often the app reported activation.
    int activations() const { return activations_; }

private:
    void send(HttpCall call, std::function<void(const HttpOutcome&)> onOutcome);
    void grant(const std::string& nonce, const SignInAnswer& answer,
               std::function<void(SocialLoginResult)> onResult);
    void hideGame(bool shown) const;

    std::unique_ptr<HttpChannel> channel_;
    std::string appId_;
    std::function<int64_t()> unixNow_;
    SignInPresenter* presenter_ = nullptr;
    HideGameCallback onHideGame_;
    std::vector<std::function<void()>> due_; ///< callbacks for the next service()
    std::map<uint64_t, std::function<void(const HttpOutcome&)>> pending_;
    uint64_t nextId_ = 1;
    std::optional<SocialAccessToken> token_;
    bool initialized_ = false;
    int activations_ = 0;
};

} // namespace net
