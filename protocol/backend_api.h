#pragma once
// The backend API between the client binding (platform/net) and marbolt-server: accounts,
// sessions, profile data, friends and the multiplayer token.
//
// Every operation is `POST /backend/<Operation>` over HTTP/1.1 (keep-alive) on the server's port,
// with a JSON object as the body (Content-Type: application/json). Every operation except the
// logins, the registration and the recovery mail needs the session ticket of a login in the
// header `Authorization: Bearer <SessionTicket>`.
//
// A success answers 200 with the operation's result object (fields below). A failure answers an
// HTTP status and
//     {"code": <status>, "error": "<BackendError name>", "errorCode": <number>,
//      "errorMessage": "<readable text>"}
// The numbers and names of BackendError are part of the wire format: append, never renumber.
//
// Requests (fields in this order; "opt" may be absent; unknown fields are ignored) and results:
//   LoginWithCustomID        TitleId, CustomId, CreateAccount (bool, opt: false)
//                            -> PlayFabId, SessionTicket, NewlyCreated (bool)
//   LoginWithEmailAddress    TitleId, Email, Password -> PlayFabId, SessionTicket, NewlyCreated
//   RegisterPlayFabUser      TitleId, Email, Password, DisplayName (opt)
//                            -> PlayFabId, SessionTicket
//   SendAccountRecoveryEmail TitleId, Email -> {}
//   LoginWithFacebook        TitleId, AccessToken, CreateAccount (bool, opt: false)
//                            -> PlayFabId, SessionTicket, NewlyCreated
//   LinkFacebookAccount      AccessToken, ForceLink (bool, opt: false) -> {}
//   UpdateUserTitleDisplayName  DisplayName -> DisplayName
//   GetUserData              PlayFabId (opt: own account), Keys (array of text, opt: every key)
//                            -> Data: {key: {Value, LastUpdated, Permission}}
//                               LastUpdated is UTC "YYYY-MM-DDTHH:MM:SSZ"; Permission is
//                               "Public" or "Private". Another account's Private keys are left
//                               out.
//   UpdateUserData           Data ({key: text, or null to remove}), Permission (opt: "Private")
//                            -> {}   own account only
//   GetFriendsList           IncludeFacebookFriends (bool, opt: false)
//                            -> Friends: [{FriendPlayFabId, TitleDisplayName,
//                                          FacebookInfo (opt): {FacebookId}}]
//                               with IncludeFacebookFriends, the social friends who have an
//                               account are listed too (after the added friends, no duplicates)
//   AddFriend                FriendPlayFabId -> Created (bool)
//   RemoveFriend             FriendPlayFabId -> {}
//   GetPhotonAuthenticationToken  PhotonApplicationId -> PhotonCustomAuthenticationToken
//                            the token the rooms and chat services check for the account's id
//
// A PlayFabId is 16 upper-case hexadecimal characters drawn at random. TitleId must be the
// server's title id. Texts are UTF-8.

#include <array>
#include <optional>
#include <string_view>

namespace protocol {

/// The path prefix of every backend operation.
inline constexpr std::string_view kBackendPathPrefix = "/backend/";

/// The operations, by their name on the wire.
inline constexpr std::array<std::string_view, 13> kBackendOperations = {
    "LoginWithCustomID",
    "LoginWithEmailAddress",
    "RegisterPlayFabUser",
    "SendAccountRecoveryEmail",
    "LoginWithFacebook",
    "LinkFacebookAccount",
    "UpdateUserTitleDisplayName",
    "GetUserData",
    "UpdateUserData",
    "GetFriendsList",
    "AddFriend",
    "RemoveFriend",
    "GetPhotonAuthenticationToken",
};

/// Why the backend refused an operation.
enum class BackendError : int {
    None = 0,
    // the request itself
    InvalidRequest = 1000,   ///< not a JSON object, or a field missing or of the wrong type
    UnknownOperation = 1001, ///< no such operation (HTTP 404)
    RequestTooLarge = 1002,  ///< body over the limit (HTTP 413)
    TooManyRequests = 1003,  ///< rate limit (HTTP 429)
    InvalidTitleId = 1004,
    InternalError = 1005,      ///< the server failed; nothing was changed (HTTP 500)
    ServiceUnavailable = 1006, ///< the server is stopping or overloaded (HTTP 503)
    // sessions
    NotAuthenticated = 1010, ///< no ticket, or a forged, expired or revoked one (HTTP 401)
    // accounts
    AccountNotFound = 1020,
    InvalidEmailAddress = 1021,
    InvalidPassword = 1022,
    EmailAddressNotAvailable = 1023,
    InvalidEmailOrPassword = 1024,
    InvalidDisplayName = 1025,
    InvalidAccessToken = 1026, ///< a social token that this server did not issue, or expired
    AccountNotLinked = 1027,   ///< no account holds that social identity (CreateAccount false)
    LinkedAccountTaken = 1028, ///< another account holds the social identity (ForceLink false)
    InvalidRecoveryToken = 1029,
    // profile data and friends
    DataLimitExceeded = 1040, ///< too many keys, a key or value too long, or the account's total
    InvalidKey = 1041,
    UsersAlreadyFriends = 1042,
    FriendNotFound = 1043, ///< RemoveFriend of someone not on the list
    TooManyFriends = 1044,
    CannotBefriendSelf = 1045,
};

/// A code with its name (as the game logs it) and the HTTP status it is answered with.
struct BackendErrorInfo {
    BackendError error;
    std::string_view name;
    int status;
};

/// Every code; one row per code, in the enum's order.
inline constexpr std::array<BackendErrorInfo, 25> kBackendErrors = {{
    {BackendError::None, "None", 200},
    {BackendError::InvalidRequest, "InvalidRequest", 400},
    {BackendError::UnknownOperation, "UnknownOperation", 404},
    {BackendError::RequestTooLarge, "RequestTooLarge", 413},
    {BackendError::TooManyRequests, "TooManyRequests", 429},
    {BackendError::InvalidTitleId, "InvalidTitleId", 400},
    {BackendError::InternalError, "InternalError", 500},
    {BackendError::ServiceUnavailable, "ServiceUnavailable", 503},
    {BackendError::NotAuthenticated, "NotAuthenticated", 401},
    {BackendError::AccountNotFound, "AccountNotFound", 404},
    {BackendError::InvalidEmailAddress, "InvalidEmailAddress", 400},
    {BackendError::InvalidPassword, "InvalidPassword", 400},
    {BackendError::EmailAddressNotAvailable, "EmailAddressNotAvailable", 409},
    {BackendError::InvalidEmailOrPassword, "InvalidEmailOrPassword", 401},
    {BackendError::InvalidDisplayName, "InvalidDisplayName", 400},
    {BackendError::InvalidAccessToken, "InvalidAccessToken", 401},
    {BackendError::AccountNotLinked, "AccountNotLinked", 404},
    {BackendError::LinkedAccountTaken, "LinkedAccountTaken", 409},
    {BackendError::InvalidRecoveryToken, "InvalidRecoveryToken", 400},
    {BackendError::DataLimitExceeded, "DataLimitExceeded", 400},
    {BackendError::InvalidKey, "InvalidKey", 400},
    {BackendError::UsersAlreadyFriends, "UsersAlreadyFriends", 409},
    {BackendError::FriendNotFound, "FriendNotFound", 404},
    {BackendError::TooManyFriends, "TooManyFriends", 400},
    {BackendError::CannotBefriendSelf, "CannotBefriendSelf", 400},
}};

/// The row of a code; the InternalError row for a number this build does not know.
constexpr const BackendErrorInfo& backendErrorInfo(BackendError error) {
    for (const auto& info : kBackendErrors)
        if (info.error == error)
            return info;
    return kBackendErrors[6];
}

/// Stable name of a code ("AccountNotFound").
constexpr std::string_view backendErrorName(BackendError error) {
    return backendErrorInfo(error).name;
}

/// The HTTP status a code is answered with.
constexpr int backendErrorStatus(BackendError error) {
    return backendErrorInfo(error).status;
}

/// The code of a name read from an answer; nullopt for a name this build does not know.
constexpr std::optional<BackendError> backendErrorFromName(std::string_view name) {
    for (const auto& info : kBackendErrors)
        if (info.name == name)
            return info.error;
    return std::nullopt;
}

static_assert(kBackendErrors[6].error == BackendError::InternalError);

} // namespace protocol
