/*
 * Puts pass-through wrappers around the two clients that online code talks to, the backend and the
 * social network. Both work the same way: the wrapper implements the client's interface, holds the
 * real client by shared pointer and hands each call on with its callbacks, so the answers go
 * directly from the real client to the caller. A test derives from one of them, overrides the
 * operations it wants to delay or answer itself, and calls real() to let the original go ahead.
 */
#pragma once

// Clients that hand every call to the real one. Tests derive from them to change the few calls
// whose timing or answer they are about (a late profile read, a slow uplink, a slow name read).

#include "platform/net/backend_client.h"
#include "platform/net/social_client.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace signin_test {

/// Forwards every operation to `real`; override one to change its timing.
class ForwardingBackend : public net::BackendClient {
public:
    // Needs a client that is not null, since no forwarding method checks for one.
    explicit ForwardingBackend(std::shared_ptr<net::BackendClient> real) : real_(std::move(real)) {}

    // This and updateUserData are written out because their callbacks have other types than the
    // ones the macro below fills in.
    net::BackendRequest getUserData(const std::string& id, DataCallback done,
                                    ErrorCallback failed) override {
        return real_->getUserData(id, std::move(done), std::move(failed));
    }
    net::BackendRequest updateUserData(const net::UserData& changes, std::function<void()> done,
                                       ErrorCallback failed) override {
        return real_->updateUserData(changes, std::move(done), std::move(failed));
    }
// Op serves both as the name of the override and as the call made on the real client, so the two
// cannot drift apart. The line for AddFriend, for example, gives a method that takes a
// net::AddFriendRequest, reports a net::AddFriendResult and returns the real client's request. The
// macro is undefined after its last use so that it does not leak into files that include this
// header.
#define MARBOLT_FORWARD(Op, Request, Result)                                                       \
    net::BackendRequest Op(const net::Request& r, ResultCallback<net::Result> done,                \
                           FailureCallback failed) override {                                      \
        return real_->Op(r, std::move(done), std::move(failed));                                   \
    }
    MARBOLT_FORWARD(LoginWithCustomID, LoginWithCustomIDRequest, LoginResult)
    MARBOLT_FORWARD(LoginWithEmailAddress, LoginWithEmailAddressRequest, LoginResult)
    MARBOLT_FORWARD(RegisterPlayFabUser, RegisterPlayFabUserRequest, LoginResult)
    MARBOLT_FORWARD(SendAccountRecoveryEmail, SendAccountRecoveryEmailRequest, EmptyResult)
    MARBOLT_FORWARD(LoginWithFacebook, LoginWithFacebookRequest, LoginResult)
    MARBOLT_FORWARD(LinkFacebookAccount, LinkFacebookAccountRequest, EmptyResult)
    MARBOLT_FORWARD(UpdateUserTitleDisplayName, UpdateUserTitleDisplayNameRequest,
                    UpdateUserTitleDisplayNameResult)
    MARBOLT_FORWARD(GetUserData, GetUserDataRequest, GetUserDataResult)
    MARBOLT_FORWARD(UpdateUserData, UpdateUserDataRequest, EmptyResult)
    MARBOLT_FORWARD(GetFriendsList, GetFriendsListRequest, GetFriendsListResult)
    MARBOLT_FORWARD(AddFriend, AddFriendRequest, AddFriendResult)
    MARBOLT_FORWARD(RemoveFriend, RemoveFriendRequest, EmptyResult)
    MARBOLT_FORWARD(GetPhotonAuthenticationToken, GetPhotonAuthenticationTokenRequest,
                    GetPhotonAuthenticationTokenResult)
#undef MARBOLT_FORWARD
    void service() override {
        real_->service();
    }
    bool hasSession() const override {
        return real_->hasSession();
    }
    void forgetSession() override {
        real_->forgetSession();
    }

protected:
    // Lets an override go on to the wrapped client, at once or later. Calling the override's own
    // name on this object instead would only call itself again.
    net::BackendClient& real() {
        return *real_;
    }

private:
    std::shared_ptr<net::BackendClient> real_;
};

/// Forwards every social operation to `real`; override one to change its answer or timing.
class ForwardingSocial : public net::SocialClient {
public:
    // As with the backend wrapper, the client must not be null.
    explicit ForwardingSocial(std::shared_ptr<net::SocialClient> real) : real_(std::move(real)) {}

    void initialize(InitCallback done, HideGameCallback hide) override {
        real_->initialize(std::move(done), std::move(hide));
    }
    bool isInitialized() const override { return real_->isInitialized(); }
    void activateApp() override { real_->activateApp(); }
    void logInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(net::SocialLoginResult)> done) override {
        real_->logInWithReadPermissions(permissions, std::move(done));
    }
    // Asked of the real client each time and not kept, so a token that appears or goes away is
    // seen at the next call. An empty result is passed on as it is.
    std::optional<net::SocialAccessToken> currentAccessToken() const override {
        return real_->currentAccessToken();
    }
    void graphGet(const std::string& query,
                  std::function<void(net::SocialGraphResult)> done) override {
        real_->graphGet(query, std::move(done));
    }
    void appRequest(const std::string& message, const std::vector<std::string>& to,
                    std::function<void(net::SocialAppRequestResult)> done) override {
        real_->appRequest(message, to, std::move(done));
    }
    // Sharing with and without a title are two separate operations here. A test that wants to
    // change every share has to override both.
    void shareLink(const std::string& link,
                   std::function<void(net::SocialShareResult)> done) override {
        real_->shareLink(link, std::move(done));
    }
    void shareLinkWithTitle(const std::string& link, const std::string& title,
                            std::function<void(net::SocialShareResult)> done) override {
        real_->shareLinkWithTitle(link, title, std::move(done));
    }
    // The presenter is a plain pointer that goes straight through: the wrapper neither keeps nor
    // owns it.
    void setPresenter(net::SignInPresenter* presenter) override { real_->setPresenter(presenter); }
    void service() override { real_->service(); }

protected:
    net::SocialClient& real() { return *real_; }

private:
    // Shared, so a test may keep its own pointer to the real client while the wrapper is in use.
    std::shared_ptr<net::SocialClient> real_;
};

} // namespace signin_test
