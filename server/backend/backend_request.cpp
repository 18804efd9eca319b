/*
 * Turns an HTTP request into a typed call with its ticket, and a result or failure into an HTTP
 * answer, keeping no state between requests. Decoding goes from cheap to costly: path, method,
 * body size, JSON, then the fields of the one operation. The field readers throw BadField on a
 * missing or mistyped field, and decodeBackendRequest catches it in one place and answers
 * InvalidRequest with its text. The ticket is only cut out of its header here, not checked;
 * isOpenCall tells which calls do without one.
 */
#include "server/backend/backend_request.h"

#include <stdexcept>

namespace server::backend {
namespace {

using nlohmann::json;
using protocol::BackendError;

/// A field missing or of the wrong type; becomes InvalidRequest.
struct BadField : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// For required fields: missing, null and any other type are refused, but an empty text passes and
// is left to the operation to judge.
std::string text(const json& body, const char* name) {
    const auto it = body.find(name);
    if (it == body.end() || !it->is_string())
        throw BadField(std::string(name) + " must be a text");
    return it->get<std::string>();
}

// Null counts as missing, but a wrong type is still an error and does not fall back to nullopt.
std::optional<std::string> optionalText(const json& body, const char* name) {
    const auto it = body.find(name);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw BadField(std::string(name) + " must be a text");
    return it->get<std::string>();
}

// Missing and null mean false. There is no conversion: 1 or "true" is refused.
bool flag(const json& body, const char* name) {
    const auto it = body.find(name);
    if (it == body.end() || it->is_null())
        return false;
    if (!it->is_boolean())
        throw BadField(std::string(name) + " must be true or false");
    return it->get<bool>();
}

DataWrite dataWrite(const json& body) {
    DataWrite write;
    const auto data = body.find("Data");
    if (data == body.end() || !data->is_object())
        throw BadField("Data must be an object of texts");
    // {"hp": "5", "xp": null} sets hp and marks xp for removal. Numbers and nested objects are
    // refused, so a client has to send them as text.
    for (const auto& [key, value] : data->items()) {
        if (value.is_null())
            write.changes[key] = std::nullopt;
        else if (value.is_string())
            write.changes[key] = value.get<std::string>();
        else
            throw BadField("each value of Data must be a text or null");
    }
    // Without the field the keys become Private, so publishing takes an explicit "Public"; the
    // comparison is case-sensitive.
    const auto permission = optionalText(body, "Permission").value_or("Private");
    if (permission != "Public" && permission != "Private")
        throw BadField("Permission must be Public or Private");
    write.isPublic = permission == "Public";
    return write;
}

DataRead dataRead(const json& body) {
    DataRead read{optionalText(body, "PlayFabId"), {}};
    const auto keys = body.find("Keys");
    // Missing, null and [] all leave the list empty, which asks for every key.
    if (keys == body.end() || keys->is_null())
        return read;
    if (!keys->is_array())
        throw BadField("Keys must be an array of texts");
    // Order and repeats are kept as sent.
    for (const auto& key : *keys) {
        if (!key.is_string())
            throw BadField("Keys must be an array of texts");
        read.keys.push_back(key.get<std::string>());
    }
    return read;
}

// Braced initialisers run from left to right, so the error names the first bad field: without
// TitleId and CustomId the message is about TitleId. Fields that no branch reads are ignored. A
// new operation needs a branch here, an alternative in BackendCall and its name in
// kBackendOperations.
std::optional<BackendCall> callOf(std::string_view operation, const json& b) {
    if (operation == "LoginWithCustomID")
        return CustomIdLogin{text(b, "TitleId"), text(b, "CustomId"), flag(b, "CreateAccount")};
    if (operation == "LoginWithEmailAddress")
        return EmailLogin{text(b, "TitleId"), text(b, "Email"), text(b, "Password")};
    if (operation == "RegisterPlayFabUser")
        return Registration{text(b, "TitleId"), text(b, "Email"), text(b, "Password"),
                            optionalText(b, "DisplayName")};
    if (operation == "SendAccountRecoveryEmail")
        return RecoveryMailRequest{text(b, "TitleId"), text(b, "Email")};
    if (operation == "LoginWithFacebook")
        return SocialLogin{text(b, "TitleId"), text(b, "AccessToken"), flag(b, "CreateAccount")};
    if (operation == "LinkFacebookAccount")
        return SocialLink{text(b, "AccessToken"), flag(b, "ForceLink")};
    if (operation == "UpdateUserTitleDisplayName")
        return DisplayNameChange{text(b, "DisplayName")};
    if (operation == "GetUserData")
        return dataRead(b);
    if (operation == "UpdateUserData")
        return dataWrite(b);
    if (operation == "GetFriendsList")
        return FriendsRead{flag(b, "IncludeFacebookFriends")};
    if (operation == "AddFriend")
        return FriendAdd{text(b, "FriendPlayFabId")};
    if (operation == "RemoveFriend")
        return FriendRemove{text(b, "FriendPlayFabId")};
    // A missing application id becomes an empty text here, not an error.
    if (operation == "GetPhotonAuthenticationToken")
        return MultiplayerTokenRequest{optionalText(b, "PhotonApplicationId").value_or("")};
    return std::nullopt;
}

/// The ticket of "Authorization: Bearer T"; empty when there is none.
std::string bearer(const HttpRequest& request) {
    const auto value = request.header("Authorization");
    constexpr std::string_view kScheme = "Bearer ";
    // At least one character has to follow the scheme: "Bearer " gives no ticket, "Bearer x" gives
    // "x".
    if (value.size() <= kScheme.size())
        return {};
    // The scheme matches in any case, so "bearer x" works too. The cast is needed because tolower
    // is undefined for negative char values.
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(value[i])) !=
            std::tolower(static_cast<unsigned char>(kScheme[i])))
            return {};
    // The rest is taken as it stands, with no trimming.
    return std::string(value.substr(kScheme.size()));
}

} // namespace

// An alternative not listed here counts as needing a ticket, so a new operation stays closed until
// it is added.
bool isOpenCall(const BackendCall& call) {
    return std::holds_alternative<CustomIdLogin>(call) ||
           std::holds_alternative<EmailLogin>(call) || std::holds_alternative<Registration>(call) ||
           std::holds_alternative<RecoveryMailRequest>(call) ||
           std::holds_alternative<SocialLogin>(call);
}

// Index 0, CustomIdLogin, takes the first name, and so on. The assertion compares only the counts,
// so a new alternative must go to the same position in both lists.
std::string_view operationName(const BackendCall& call) {
    // The variant's alternatives follow kBackendOperations' order.
    static_assert(std::variant_size_v<BackendCall> == protocol::kBackendOperations.size());
    return protocol::kBackendOperations.at(call.index());
}

std::variant<BackendRequest, BackendFailure> decodeBackendRequest(const HttpRequest& request,
                                                                  std::size_t maxBodyBytes) {
    const auto path = request.path();
    if (!path.starts_with(protocol::kBackendPathPrefix))
        return BackendFailure{BackendError::UnknownOperation, "no such operation"};
    const auto operation = path.substr(protocol::kBackendPathPrefix.size());
    // The name must match exactly, case included. An unknown name is reported before a wrong
    // method, so a GET to it answers UnknownOperation.
    if (std::find(protocol::kBackendOperations.begin(), protocol::kBackendOperations.end(),
                  operation) == protocol::kBackendOperations.end())
        return BackendFailure{BackendError::UnknownOperation, "no such operation"};
    if (request.method != "POST")
        return BackendFailure{BackendError::InvalidRequest, "operations are POST requests"};
    // Bounds the parser's input; a body of exactly the maximum passes.
    if (request.body.size() > maxBodyBytes)
        return BackendFailure{BackendError::RequestTooLarge, "the request body is too large"};
    // No exceptions from the parser: depth and shape are checked here, not caught.
    const auto body = json::parse(request.body, nullptr, false);
    // With exceptions off, a syntax error yields a discarded value. An empty body is one too, so
    // an operation without required fields still needs {}. A valid [1] fails the object test.
    if (body.is_discarded() || !body.is_object())
        return BackendFailure{BackendError::InvalidRequest, "the body must be a JSON object"};
    try {
        auto call = callOf(operation, body);
        // Reached by a name that is in kBackendOperations but has no branch in callOf.
        if (!call)
            return BackendFailure{BackendError::UnknownOperation, "no such operation"};
        // A missing ticket is no error here; it stays empty for the caller to deal with.
        return BackendRequest{std::move(*call), bearer(request)};
    } catch (const BadField& e) {
        return BackendFailure{BackendError::InvalidRequest, e.what()};
    }
}

// The default handler of dump throws on invalid UTF-8; replace puts U+FFFD in its place, so a
// stored text with broken bytes still gets an answer. The -1 keeps the JSON on one line, and
// no-store keeps player data out of caches.
HttpResponse backendResult(const nlohmann::json& result) {
    return HttpResponse{200,
                        "application/json",
                        result.dump(-1, ' ', false, json::error_handler_t::replace),
                        {{"Cache-Control", "no-store"}}};
}

// "code" repeats the HTTP status, while "errorCode" is the number of the BackendError itself.
HttpResponse backendError(const BackendFailure& failure) {
    const auto status = protocol::backendErrorStatus(failure.error);
    const json body = {{"code", status},
                       {"error", protocol::backendErrorName(failure.error)},
                       {"errorCode", static_cast<int>(failure.error)},
                       {"errorMessage", failure.message}};
    HttpResponse response{status,
                          "application/json",
                          body.dump(-1, ' ', false, json::error_handler_t::replace),
                          {{"Cache-Control", "no-store"}}};
    // Tells the client which authentication scheme to use.
    if (failure.error == BackendError::NotAuthenticated)
        response.headers.emplace_back("WWW-Authenticate", "Bearer");
    return response;
}

} // namespace server::backend
