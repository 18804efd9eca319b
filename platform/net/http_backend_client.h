#pragma once
// The backend client over HTTP + JSON (protocol/backend_api.h), on any HttpChannel: a socket to
// the server's port, or the in-memory network in tests. It keeps the session ticket of the last
// login and sends it with every operation; the ticket never leaves this object otherwise.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "platform/net/backend_client.h"
#include "platform/net/http_channel.h"

namespace net {

/// BackendClient of HTTP requests; answers are delivered in service().
class HttpBackendClient final : public BackendClient {
public:
    explicit HttpBackendClient(std::unique_ptr<HttpChannel> channel);
    ~HttpBackendClient() override;
    HttpBackendClient(const HttpBackendClient&) = delete;
    HttpBackendClient& operator=(const HttpBackendClient&) = delete;

    BackendRequest getUserData(const std::string& accountId, DataCallback onSuccess,
                               ErrorCallback onError) override;
    BackendRequest updateUserData(const UserData& changes, std::function<void()> onSuccess,
                                  ErrorCallback onError) override;

    BackendRequest LoginWithCustomID(const LoginWithCustomIDRequest& request,
                                     ResultCallback<LoginResult> onSuccess,
                                     FailureCallback onError) override;
    BackendRequest LoginWithEmailAddress(const LoginWithEmailAddressRequest& request,
                                         ResultCallback<LoginResult> onSuccess,
                                         FailureCallback onError) override;
    BackendRequest RegisterPlayFabUser(const RegisterPlayFabUserRequest& request,
                                       ResultCallback<LoginResult> onSuccess,
                                       FailureCallback onError) override;
    BackendRequest SendAccountRecoveryEmail(const SendAccountRecoveryEmailRequest& request,
                                            ResultCallback<EmptyResult> onSuccess,
                                            FailureCallback onError) override;
    BackendRequest LoginWithFacebook(const LoginWithFacebookRequest& request,
                                     ResultCallback<LoginResult> onSuccess,
                                     FailureCallback onError) override;
    BackendRequest LinkFacebookAccount(const LinkFacebookAccountRequest& request,
                                       ResultCallback<EmptyResult> onSuccess,
                                       FailureCallback onError) override;
    BackendRequest
    UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest& request,
                               ResultCallback<UpdateUserTitleDisplayNameResult> onSuccess,
                               FailureCallback onError) override;
    BackendRequest GetUserData(const GetUserDataRequest& request,
                               ResultCallback<GetUserDataResult> onSuccess,
                               FailureCallback onError) override;
    BackendRequest UpdateUserData(const UpdateUserDataRequest& request,
                                  ResultCallback<EmptyResult> onSuccess,
                                  FailureCallback onError) override;
    BackendRequest GetFriendsList(const GetFriendsListRequest& request,
                                  ResultCallback<GetFriendsListResult> onSuccess,
                                  FailureCallback onError) override;
    BackendRequest AddFriend(const AddFriendRequest& request,
                             ResultCallback<AddFriendResult> onSuccess,
                             FailureCallback onError) override;
    BackendRequest RemoveFriend(const RemoveFriendRequest& request,
                                ResultCallback<EmptyResult> onSuccess,
                                FailureCallback onError) override;
    BackendRequest
    GetPhotonAuthenticationToken(const GetPhotonAuthenticationTokenRequest& request,
                                 ResultCallback<GetPhotonAuthenticationTokenResult> onSuccess,
                                 FailureCallback onError) override;

    void service() override;
    bool hasSession() const override { return !ticket_.empty(); }
    void forgetSession() override {
        ticket_.clear();
        accountId_.clear();
    }
    /// The account of the last login and its ticket, for a sibling binding of the same server
    /// (analytics) to sign with; empty before a login.
    std::pair<std::string, std::string> session() const { return {accountId_, ticket_}; }
    /// Connections the channel opened so far.
    int connectionsOpened() const { return channel_->connectionsOpened(); }

private:
    /// Reads a success answer's JSON into the result and gives the call that delivers it;
    /// throws on a wrong shape.
    using Decoder = std::function<std::function<void()>(const nlohmann::json& answer)>;
    struct Pending {
        RequestTicket ticket;
        Decoder decode;
        FailureCallback onError;
        bool login = false; ///< a success carries a SessionTicket to keep
    };

    BackendRequest call(std::string_view operation, const nlohmann::json& body, bool login,
                        Decoder decode, FailureCallback onError);
    template <class Result>
    BackendRequest callFor(std::string_view operation, const nlohmann::json& body, bool login,
                           ResultCallback<Result> onSuccess, const FailureCallback& onError);
    void finish(Pending& pending, const HttpOutcome& outcome);

    std::unique_ptr<HttpChannel> channel_;
    std::map<uint64_t, Pending> pending_;
    uint64_t nextId_ = 1;
    std::string ticket_;
    std::string accountId_;
};

} // namespace net
