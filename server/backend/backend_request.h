#pragma once
// Decoding of backend requests (POST /backend/<Operation>, JSON body, bearer ticket) into typed
// calls, and the JSON answers. Pure functions of their input: the fuzz target feeds them bytes.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/backend_api.h"
#include "server/core/http.h"

namespace server::backend {

/// A refusal: the code and a readable message for the player's log.
struct BackendFailure {
    protocol::BackendError error = protocol::BackendError::InternalError;
    std::string message;
};

struct CustomIdLogin {
    std::string titleId, customId;
    bool createAccount = false;
};
struct EmailLogin {
    std::string titleId, email, password;
};
struct Registration {
    std::string titleId, email, password;
    std::optional<std::string> displayName;
};
struct RecoveryMailRequest {
    std::string titleId, email;
};
struct SocialLogin {
    std::string titleId, accessToken;
    bool createAccount = false;
};
struct SocialLink {
    std::string accessToken;
    bool forceLink = false;
};
struct DisplayNameChange {
    std::string displayName;
};
struct DataRead {
    std::optional<std::string> accountId; ///< empty: the caller's own
    std::vector<std::string> keys;        ///< empty: every key
};
struct DataWrite {
    std::map<std::string, std::optional<std::string>> changes; ///< nullopt removes the key
    bool isPublic = false;
};
struct FriendsRead {
    bool includeSocial = false;
};
struct FriendAdd {
    std::string friendId;
};
struct FriendRemove {
    std::string friendId;
};
struct MultiplayerTokenRequest {
    std::string applicationId;
};

/// One decoded operation.
using BackendCall = std::variant<CustomIdLogin, EmailLogin, Registration, RecoveryMailRequest,
                                 SocialLogin, SocialLink, DisplayNameChange, DataRead, DataWrite,
                                 FriendsRead, FriendAdd, FriendRemove, MultiplayerTokenRequest>;

/// A request as decoded: the call and the bearer ticket (empty when none came).
struct BackendRequest {
    BackendCall call;
    std::string ticket;
};

/// True for the operations that need no ticket (logins, registration, recovery mail).
bool isOpenCall(const BackendCall& call);
/// The operation's wire name, for logs and metrics.
std::string_view operationName(const BackendCall& call);

/// Decodes a request: method, path, body size and JSON shape. `maxBodyBytes` bounds the body.
std::variant<BackendRequest, BackendFailure> decodeBackendRequest(const HttpRequest& request,
                                                                  std::size_t maxBodyBytes);

/// The 200 answer with an operation's result.
HttpResponse backendResult(const nlohmann::json& result);
/// The error answer: HTTP status of the code, {"code","error","errorCode","errorMessage"}.
HttpResponse backendError(const BackendFailure& failure);

} // namespace server::backend
