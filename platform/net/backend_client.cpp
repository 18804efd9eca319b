/*
 * Supplies default bodies for the backend API operations, so that a client which implements just
 * the user data pair can still be instantiated and answers the rest. Each default ignores its
 * request and passes its own name and both callbacks to notOffered(), which reports the failure
 * before the call returns and hands back an empty handle. A binding that overrides an operation
 * bypasses this path. A separate switch turns a failure kind into its text.
 */
#include "platform/net/backend_client.h"

#include <utility>

namespace net {
namespace {

/// A client without the operation refuses it at once; the request has nothing to cancel.
template <class Success>
BackendRequest notOffered(std::string_view operation, Success onSuccess,
                          BackendClient::FailureCallback onError) {
    const auto unused = std::move(onSuccess); // a refused operation never succeeds
    const auto respond = std::move(onError);
    // onError runs inside the operation's own call, not from service(). An empty callback is
    // skipped, because calling an empty std::function throws.
    if (respond) {
        // Kind stays Refused and httpStatus stays 0 from their initialisers, so AddFriend reports
        // UnknownOperation, no HTTP status and the text "AddFriend is not offered by this backend
        // client".
        BackendFailure failure;
        failure.code = protocol::BackendError::UnknownOperation;
        failure.name = std::string(protocol::backendErrorName(failure.code));
        failure.message = std::string(operation) + " is not offered by this backend client";
        respond(failure);
    }
    // This handle is not active(), so destroying it cancels nothing. Assigning it still cancels
    // what the target held: in "request_ = client.AddFriend(...)" onError has run before the
    // assignment, and a retry it stored in request_ would be cancelled by it.
    return {};
}

} // namespace

// The texts are not simply the enumerator names: TimedOut gives RequestTimedOut and BadAnswer
// gives InvalidAnswer, so code that compares names must use these strings.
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
    // Reached for a value outside the enumerators. The switch has no default, which lets a
    // compiler warn when a new kind is added without a text.
    return "Refused";
}

// The request parameter is unnamed because the refusal does not depend on it; no field is checked,
// so a malformed request gets the same answer as a good one.
BackendRequest BackendClient::LoginWithCustomID(const LoginWithCustomIDRequest&,
                                                ResultCallback<LoginResult> onSuccess,
                                                FailureCallback onError) {
    return notOffered("LoginWithCustomID", std::move(onSuccess), std::move(onError));
}
BackendRequest BackendClient::LoginWithEmailAddress(const LoginWithEmailAddressRequest&,
                                                    ResultCallback<LoginResult> onSuccess,
                                                    FailureCallback onError) {
    return notOffered("LoginWithEmailAddress", std::move(onSuccess), std::move(onError));
}
BackendRequest BackendClient::RegisterPlayFabUser(const RegisterPlayFabUserRequest&,
                                                  ResultCallback<LoginResult> onSuccess,
                                                  FailureCallback onError) {
    return notOffered("RegisterPlayFabUser", std::move(onSuccess), std::move(onError));
}
BackendRequest BackendClient::SendAccountRecoveryEmail(const SendAccountRecoveryEmailRequest&,
                                                       ResultCallback<EmptyResult> onSuccess,
                                                       FailureCallback onError) {
    return notOffered("SendAccountRecoveryEmail", std::move(onSuccess), std::move(onError));
}
BackendRequest BackendClient::LoginWithFacebook(const LoginWithFacebookRequest&,
                                                ResultCallback<LoginResult> onSuccess,
                                                FailureCallback onError) {
    return notOffered("LoginWithFacebook", std::move(onSuccess), std::move(onError));
}
BackendRequest BackendClient::LinkFacebookAccount(const LinkFacebookAccountRequest&,
                                                  ResultCallback<EmptyResult> onSuccess,
                                                  FailureCallback onError) {
    return notOffered("LinkFacebookAccount", std::move(onSuccess), std::move(onError));
}
BackendRequest BackendClient::UpdateUserTitleDisplayName(
    const UpdateUserTitleDisplayNameRequest&,
    ResultCallback<UpdateUserTitleDisplayNameResult> onSuccess, FailureCallback onError) {
    return notOffered("UpdateUserTitleDisplayName", std::move(onSuccess), std::move(onError));
}
// A separate function from getUserData(), whose name differs in case: that one is pure virtual and
// must be supplied, while this one refuses unless overridden and does not forward to it.
// UpdateUserData() and updateUserData() are split the same way.
BackendRequest BackendClient::GetUserData(const GetUserDataRequest&,
                                          ResultCallback<GetUserDataResult> onSuccess,
                                          FailureCallback onError) {
    return notOffered("GetUserData", std::move(onSuccess), std::move(onError));
}
BackendRequest BackendClient::UpdateUserData(const UpdateUserDataRequest&,
                                             ResultCallback<EmptyResult> onSuccess,
                                             FailureCallback onError) {
    return notOffered("UpdateUserData", std::move(onSuccess), std::move(onError));
}
BackendRequest BackendClient::GetFriendsList(const GetFriendsListRequest&,
                                             ResultCallback<GetFriendsListResult> onSuccess,
                                             FailureCallback onError) {
    return notOffered("GetFriendsList", std::move(onSuccess), std::move(onError));
}
BackendRequest BackendClient::AddFriend(const AddFriendRequest&,
                                        ResultCallback<AddFriendResult> onSuccess,
                                        FailureCallback onError) {
    return notOffered("AddFriend", std::move(onSuccess), std::move(onError));
}
BackendRequest BackendClient::RemoveFriend(const RemoveFriendRequest&,
                                           ResultCallback<EmptyResult> onSuccess,
                                           FailureCallback onError) {
    return notOffered("RemoveFriend", std::move(onSuccess), std::move(onError));
}
// The literal is what the caller reads in the failure message, so renaming the operation means
// changing it here as well.
BackendRequest BackendClient::GetPhotonAuthenticationToken(
    const GetPhotonAuthenticationTokenRequest&,
    ResultCallback<GetPhotonAuthenticationTokenResult> onSuccess, FailureCallback onError) {
    return notOffered("GetPhotonAuthenticationToken", std::move(onSuccess), std::move(onError));
}

} // namespace net
