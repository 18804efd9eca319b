#include "platform/net/backend_client.h"

namespace net {
namespace {

/// A client without the operation refuses it at once; the request has nothing to cancel.
BackendRequest notOffered(std::string_view operation,
                          const BackendClient::FailureCallback& onError) {
    if (onError) {
        BackendFailure failure;
        failure.code = protocol::BackendError::UnknownOperation;
        failure.name = std::string(protocol::backendErrorName(failure.code));
        failure.message = std::string(operation) + " is not offered by this backend client";
        onError(failure);
    }
    return {};
}

} // namespace

std::string backendFailureName(BackendFailure::Kind kind) {
    switch (kind) {
    case BackendFailure::Kind::Refused:
        return "Refused";
    case BackendFailure::Kind::TimedOut:
        return "RequestTimedOut";
    case BackendFailure::Kind::ConnectionLost:
        return "ConnectionLost";
    case BackendFailure::Kind::ConnectFailed:
        return "ConnectFailed";
    case BackendFailure::Kind::BadAnswer:
        return "InvalidAnswer";
    }
    return "Refused";
}

BackendRequest BackendClient::LoginWithCustomID(const LoginWithCustomIDRequest&,
                                                ResultCallback<LoginResult>,
                                                FailureCallback onError) {
    return notOffered("LoginWithCustomID", onError);
}
BackendRequest BackendClient::LoginWithEmailAddress(const LoginWithEmailAddressRequest&,
                                                    ResultCallback<LoginResult>,
                                                    FailureCallback onError) {
    return notOffered("LoginWithEmailAddress", onError);
}
BackendRequest BackendClient::RegisterPlayFabUser(const RegisterPlayFabUserRequest&,
                                                  ResultCallback<LoginResult>,
                                                  FailureCallback onError) {
    return notOffered("RegisterPlayFabUser", onError);
}
BackendRequest BackendClient::SendAccountRecoveryEmail(const SendAccountRecoveryEmailRequest&,
                                                       ResultCallback<EmptyResult>,
                                                       FailureCallback onError) {
    return notOffered("SendAccountRecoveryEmail", onError);
}
BackendRequest BackendClient::LoginWithFacebook(const LoginWithFacebookRequest&,
                                                ResultCallback<LoginResult>,
                                                FailureCallback onError) {
    return notOffered("LoginWithFacebook", onError);
}
BackendRequest BackendClient::LinkFacebookAccount(const LinkFacebookAccountRequest&,
                                                  ResultCallback<EmptyResult>,
                                                  FailureCallback onError) {
    return notOffered("LinkFacebookAccount", onError);
}
BackendRequest
BackendClient::UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest&,
                                          ResultCallback<UpdateUserTitleDisplayNameResult>,
                                          FailureCallback onError) {
    return notOffered("UpdateUserTitleDisplayName", onError);
}
BackendRequest BackendClient::GetUserData(const GetUserDataRequest&,
                                          ResultCallback<GetUserDataResult>,
                                          FailureCallback onError) {
    return notOffered("GetUserData", onError);
}
BackendRequest BackendClient::UpdateUserData(const UpdateUserDataRequest&,
                                             ResultCallback<EmptyResult>, FailureCallback onError) {
    return notOffered("UpdateUserData", onError);
}
BackendRequest BackendClient::GetFriendsList(const GetFriendsListRequest&,
                                             ResultCallback<GetFriendsListResult>,
                                             FailureCallback onError) {
    return notOffered("GetFriendsList", onError);
}
BackendRequest BackendClient::AddFriend(const AddFriendRequest&, ResultCallback<AddFriendResult>,
                                        FailureCallback onError) {
    return notOffered("AddFriend", onError);
}
BackendRequest BackendClient::RemoveFriend(const RemoveFriendRequest&, ResultCallback<EmptyResult>,
                                           FailureCallback onError) {
    return notOffered("RemoveFriend", onError);
}
BackendRequest
BackendClient::GetPhotonAuthenticationToken(const GetPhotonAuthenticationTokenRequest&,
                                            ResultCallback<GetPhotonAuthenticationTokenResult>,
                                            FailureCallback onError) {
    return notOffered("GetPhotonAuthenticationToken", onError);
}

} // namespace net
