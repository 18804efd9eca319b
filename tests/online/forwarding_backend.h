/*
 * Wraps one net::BackendClient in another, so that a test can stand between the code that makes
 * backend calls and the client that carries them out. Each override passes its arguments and
 * callbacks straight on and gives back what the wrapped client returns, so by itself the wrapper
 * changes nothing. A derived class overrides the calls it cares about and reaches the wrapped
 * client through real() when it wants them to go ahead.
 */
#pragma once

// A backend client that hands every call to the real one. Tests derive from it to hold back the
// few calls whose timing they change (a late profile read, a slow uplink).

#include "platform/net/backend_client.h"

#include <memory>
#include <string>
#include <utility>

namespace signin_test {

/// Forwards every operation to `real`; override one to change its timing.
class ForwardingBackend : public net::BackendClient {
public:
    // The client must not be null, as every call dereferences it without a check.
    explicit ForwardingBackend(std::shared_ptr<net::BackendClient> real) : real_(std::move(real)) {}

    // The callbacks arrive by value and are moved on, so after this call the wrapper holds nothing
    // of the request.
    net::BackendRequest getUserData(const std::string& id, DataCallback done,
                                    ErrorCallback failed) override {
        return real_->getUserData(id, std::move(done), std::move(failed));
    }
    net::BackendRequest updateUserData(const net::UserData& changes, std::function<void()> done,
                                       ErrorCallback failed) override {
        return real_->updateUserData(changes, std::move(done), std::move(failed));
    }
// Writes one override for each operation of the same shape. LoginWithCustomID, for example,
// becomes a method that takes a net::LoginWithCustomIDRequest and a callback for a
// net::LoginResult. Because of the override keyword, a changed signature in the base class stops
// the build instead of leaving a call unforwarded.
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
    // For derived classes only. The wrapper keeps its share of the ownership, so the reference is
    // good for as long as the wrapper lives.
    net::BackendClient& real() {
        return *real_;
    }

private:
    std::shared_ptr<net::BackendClient> real_;
};

} // namespace signin_test
