/*
 * Turns typed backend operations into JSON requests and their answers into typed results or
 * failures. An operation encodes its request and goes through callFor, which wraps the matching
 * decode in a Decoder, to call, which files a Pending entry under a fresh id and hands the request
 * to the channel. Nothing is delivered until service() polls, matches outcomes to entries by id
 * and lets finish sort them into failure, refusal or result. A successful login replaces ticket_
 * and accountId_; later calls send that ticket, so an operation that needs the session must be
 * issued after the login's answer was serviced.
 */
#include "platform/net/http_backend_client.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace net {
namespace {

using nlohmann::json;

/// A success answer that is not the operation's result.
struct ShapeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A required field: a missing key throws ShapeError, which finish turns into a BadAnswer failure.
// The reference points into `object`, so it must not outlive the parsed answer.
const json& member(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end())
        throw ShapeError(std::string("the answer has no ") + key);
    return *it;
}
// A required text field. The type is checked before get, so a number or null ends as a ShapeError
// and not as the JSON library's own exception, which finish does not catch.
std::string text(const json& object, const char* key) {
    const auto& value = member(object, key);
    if (!value.is_string())
        throw ShapeError(std::string("the answer's ") + key + " is not text");
    return value.get<std::string>();
}
// An optional boolean: missing and null both read as false, but a value of another type, such as 1
// or "true", throws.
bool flag(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return false;
    if (!it->is_boolean())
        throw ShapeError(std::string("the answer's ") + key + " is not true or false");
    return it->get<bool>();
}

// ---- requests, in the contract's field order ------------------------------------------------

json encode(const LoginWithCustomIDRequest& r) {
    return {{"TitleId", r.TitleId}, {"CustomId", r.CustomId}, {"CreateAccount", r.CreateAccount}};
}
json encode(const LoginWithEmailAddressRequest& r) {
    return {{"TitleId", r.TitleId}, {"Email", r.Email}, {"Password", r.Password}};
}
// DisplayName is left out when unset, so the server can tell "no name given" from an empty name.
json encode(const RegisterPlayFabUserRequest& r) {
    json out = {{"TitleId", r.TitleId}, {"Email", r.Email}, {"Password", r.Password}};
    if (r.DisplayName)
        out["DisplayName"] = *r.DisplayName;
    return out;
}
json encode(const SendAccountRecoveryEmailRequest& r) {
    return {{"TitleId", r.TitleId}, {"Email", r.Email}};
}
json encode(const LoginWithFacebookRequest& r) {
    return {
        {"TitleId", r.TitleId}, {"AccessToken", r.AccessToken}, {"CreateAccount", r.CreateAccount}};
}
json encode(const LinkFacebookAccountRequest& r) {
    return {{"AccessToken", r.AccessToken}, {"ForceLink", r.ForceLink}};
}
json encode(const UpdateUserTitleDisplayNameRequest& r) {
    return {{"DisplayName", r.DisplayName}};
}
json encode(const GetUserDataRequest& r) {
    // Starts as an explicit object because a default json value is null: with neither field set
    // the body must be {} and not the text null.
    json out = json::object();
    if (r.PlayFabId)
        out["PlayFabId"] = *r.PlayFabId;
    if (r.Keys)
        out["Keys"] = *r.Keys;
    return out;
}
json encode(const UpdateUserDataRequest& r) {
    json data = json::object();
    // A key without a value is still sent, as JSON null, which the server can tell apart from a
    // key the request does not mention.
    for (const auto& [key, value] : r.Data)
        data[key] = value ? json(*value) : json(nullptr);
    json out = {{"Data", std::move(data)}};
    if (r.Permission)
        out["Permission"] = *r.Permission;
    return out;
}
json encode(const GetFriendsListRequest& r) {
    return {{"IncludeFacebookFriends", r.IncludeFacebookFriends}};
}
json encode(const AddFriendRequest& r) {
    return {{"FriendPlayFabId", r.FriendPlayFabId}};
}
json encode(const RemoveFriendRequest& r) {
    return {{"FriendPlayFabId", r.FriendPlayFabId}};
}
json encode(const GetPhotonAuthenticationTokenRequest& r) {
    return {{"PhotonApplicationId", r.PhotonApplicationId}};
}

// ---- results --------------------------------------------------------------------------------

void decode(const json& a, LoginResult& r) {
    r.PlayFabId = text(a, "PlayFabId");
    r.NewlyCreated = flag(a, "NewlyCreated");
}
// Operations without a result accept whatever JSON object came with status 200; no field is looked
// at.
void decode(const json&, EmptyResult&) {}
void decode(const json& a, UpdateUserTitleDisplayNameResult& r) {
    r.DisplayName = text(a, "DisplayName");
}
// Fills the records by key. When a record is malformed it throws with r partly filled, which does
// no harm because callFor decodes into a local result that is then discarded.
void decode(const json& a, GetUserDataResult& r) {
    const auto it = a.find("Data");
    // Missing or null Data is a valid answer with no records: the caller gets success with an
    // empty map, not a failure.
    if (it == a.end() || it->is_null())
        return;
    if (!it->is_object())
        throw ShapeError("the answer's Data is not an object");
    for (const auto& [key, record] : it->items()) {
        if (!record.is_object())
            throw ShapeError("a record of Data is not an object");
        UserDataRecord out;
        out.Value = text(record, "Value");
        // LastUpdated and Permission may be absent, but once the key is there its value has to be
        // text, or the whole answer is rejected.
        if (record.contains("LastUpdated"))
            out.LastUpdated = text(record, "LastUpdated");
        if (record.contains("Permission"))
            out.Permission = text(record, "Permission");
        r.Data.emplace(key, std::move(out));
    }
}
void decode(const json& a, GetFriendsListResult& r) {
    const auto it = a.find("Friends");
    // As with Data, a missing or null list means no friends and still counts as success.
    if (it == a.end() || it->is_null())
        return;
    if (!it->is_array())
        throw ShapeError("the answer's Friends is not a list");
    for (const auto& entry : *it) {
        if (!entry.is_object())
            throw ShapeError("a friend is not an object");
        FriendInfo friendInfo;
        friendInfo.FriendPlayFabId = text(entry, "FriendPlayFabId");
        // The contains test has to come first: operator[] on a const json must not be used with a
        // key that is absent. A friend without a name keeps the default TitleDisplayName.
        if (entry.contains("TitleDisplayName") && !entry["TitleDisplayName"].is_null())
            friendInfo.TitleDisplayName = text(entry, "TitleDisplayName");
        // FacebookInfo that is missing, null or not an object leaves the friend without it; an
        // object must hold a FacebookId, otherwise the answer is malformed.
        if (const auto info = entry.find("FacebookInfo"); info != entry.end() && info->is_object())
            friendInfo.FacebookInfo = FriendFacebookInfo{text(*info, "FacebookId")};
        r.Friends.push_back(std::move(friendInfo));
    }
}
void decode(const json& a, AddFriendResult& r) {
    r.Created = flag(a, "Created");
}
void decode(const json& a, GetPhotonAuthenticationTokenResult& r) {
    r.PhotonCustomAuthenticationToken = text(a, "PhotonCustomAuthenticationToken");
}

/// A failure that no answer of the server explains.
BackendFailure unanswered(BackendFailure::Kind kind, std::string message) {
    BackendFailure failure;
    failure.kind = kind;
    // An answer that came but could not be understood counts as InternalError; no answer at all
    // counts as ServiceUnavailable. A time-out, for instance, gives ServiceUnavailable, and
    // httpStatus stays at its default.
    failure.code = kind == BackendFailure::Kind::BadAnswer
                       ? protocol::BackendError::InternalError
                       : protocol::BackendError::ServiceUnavailable;
    failure.name = backendFailureName(kind);
    failure.message = std::move(message);
    return failure;
}

/// The server's error answer as the game sees it.
BackendFailure refusal(const HttpOutcome& outcome) {
    BackendFailure failure;
    failure.httpStatus = outcome.status;
    // With exceptions switched off, a body that does not parse gives a discarded value, for which
    // is_object() is false, so an HTML error page takes the branch for unshaped answers below.
    const json body = json::parse(outcome.body, nullptr, false);
    const bool shaped = body.is_object() && body.contains("error") && body["error"].is_string();
    if (!shaped) {
        // Not the backend speaking (a proxy, or a server without the route).
        failure.kind = BackendFailure::Kind::BadAnswer;
        // A 404 with an HTML body becomes UnknownOperation with the message "HTTP 404 without a
        // backend error"; a 502 with the same body becomes InternalError.
        failure.code = outcome.status == 404 ? protocol::BackendError::UnknownOperation
                                             : protocol::BackendError::InternalError;
        failure.name = std::string(protocol::backendErrorName(failure.code));
        failure.message = "HTTP " + std::to_string(outcome.status) + " without a backend error";
        return failure;
    }
    failure.name = body["error"].get<std::string>();
    // The name decides the code. The numeric errorCode is consulted just for a name this client
    // does not know, and is cast unchecked, so the code may then be a value without an enumerator.
    // With neither, the code keeps its default.
    if (const auto code = protocol::backendErrorFromName(failure.name))
        failure.code = *code;
    else if (body.contains("errorCode") && body["errorCode"].is_number_integer())
        failure.code = static_cast<protocol::BackendError>(body["errorCode"].get<int>());
    if (body.contains("errorMessage") && body["errorMessage"].is_string())
        failure.message = body["errorMessage"].get<std::string>();
    // Guarantees some text to show: a missing, non-text or empty errorMessage falls back to the
    // error's name.
    if (failure.message.empty())
        failure.message = failure.name;
    return failure;
}

// The message for a transport failure. The switch has no default, so a compiler that checks enum
// switches can point out an enumerator added later; None gives an empty text, but finish does not
// ask for it.
const char* describe(HttpFailure failure) {
    switch (failure) {
    case HttpFailure::TimedOut:
        return "the backend did not answer in time";
    case HttpFailure::ConnectionLost:
        return "the connection to the backend dropped before the answer";
    case HttpFailure::ConnectFailed:
        return "the backend could not be reached";
    case HttpFailure::None:
        break;
    }
    return "";
}

// Maps transport failures one to one onto the game's kinds. The final Refused is reached for None,
// which finish has ruled out before calling.
BackendFailure::Kind kindOf(HttpFailure failure) {
    switch (failure) {
    case HttpFailure::TimedOut:
        return BackendFailure::Kind::TimedOut;
    case HttpFailure::ConnectionLost:
        return BackendFailure::Kind::ConnectionLost;
    case HttpFailure::ConnectFailed:
        return BackendFailure::Kind::ConnectFailed;
    case HttpFailure::None:
        break;
    }
    return BackendFailure::Kind::Refused;
}

} // namespace

HttpBackendClient::HttpBackendClient(std::unique_ptr<HttpChannel> channel)
    : channel_(std::move(channel)) {}

// Unanswered requests are dropped here without running their callbacks. Members go in reverse
// order of declaration, so pending_ is destroyed before channel_.
HttpBackendClient::~HttpBackendClient() = default;

// Common path of the operations: the caller gets the handle, while the matching ticket stays in
// pending_ to tell service() whether the answer is still wanted. That request ticket is not the
// session's ticket_.
BackendRequest HttpBackendClient::call(std::string_view operation, const json& body, bool login,
                                       Decoder decode, FailureCallback onError) {
    auto [handle, ticket] = BackendRequest::start();
    // Ids are never reused within this client, so a late outcome cannot be taken for the answer to
    // a newer request.
    const auto id = nextId_++;
    pending_.emplace(id, Pending{ticket, std::move(decode), std::move(onError), login});
    HttpCall request;
    request.target = std::string(protocol::kBackendPathPrefix) + std::string(operation);
    request.body = body.dump();
    // The session is copied at the moment of the call. An operation issued while a login is still
    // unanswered therefore carries the previous ticket, or none, even if the login succeeds first.
    request.bearer = ticket_;
    channel_->send(id, std::move(request));
    // The move is needed: handle is a structured binding, which is not moved implicitly on return
    // the way a plain local is.
    return std::move(handle);
}

// Hides the result type behind a Decoder, so pending_ can hold requests of differing operations.
// Decoding and delivery are two steps: the Decoder may throw on a bad shape, and the function it
// returns runs the game's callback later. The template can live in this source file because it is
// private and instantiated just here.
template <class Result>
BackendRequest HttpBackendClient::callFor(std::string_view operation, const json& body, bool login,
                                          ResultCallback<Result> onSuccess,
                                          const FailureCallback& onError) {
    return call(
        operation, body, login,
        [onSuccess = std::move(onSuccess)](const json& answer) -> std::function<void()> {
            Result result;
            // Picks the decode overload by the type of Result; adding an operation with a new
            // result type needs a new overload above.
            decode(answer, result);
            // onSuccess is captured by reference to the copy inside the Decoder, so the Pending
            // entry must stay alive until this function has run; service() keeps it in a local for
            // that. The result is moved out, so the function is good for one call.
            return [&onSuccess, result = std::move(result)]() mutable {
                if (onSuccess)
                    onSuccess(std::move(result));
            };
        },
        onError);
}

// Delivers what arrived since the last call; the game's callbacks run inside it, on the caller's
// thread.
void HttpBackendClient::service() {
    std::vector<HttpOutcome> outcomes;
    channel_->poll(outcomes);
    for (const auto& outcome : outcomes) {
        const auto it = pending_.find(outcome.id);
        // An outcome whose id has no entry is skipped, so no callback can run twice for one
        // request.
        if (it == pending_.end())
            continue;
        // The entry is taken out of the map before its callback runs, since the callback may issue
        // new operations that insert into pending_. Their outcomes come with a later poll.
        Pending pending = std::move(it->second);
        pending_.erase(it);
        // Once the request is no longer live, its outcome is dropped whole: neither callback runs,
        // and a login answer does not change the session.
        if (pending.ticket.live())
            finish(pending, outcome);
    }
}

// Ends one request with either onError or the decoded result. The checks run from the outside in:
// transport, status, JSON, login ticket, shape; the first that fails decides the failure.
void HttpBackendClient::finish(Pending& pending, const HttpOutcome& outcome) {
    const auto fail = [&](const BackendFailure& failure) {
        if (pending.onError)
            pending.onError(failure);
    };
    if (outcome.failure != HttpFailure::None)
        return fail(unanswered(kindOf(outcome.failure), describe(outcome.failure)));
    // Success is exactly 200. Another status, even 204, goes to refusal() and is reported as an
    // error.
    if (outcome.status != 200)
        return fail(refusal(outcome));
    const json answer = json::parse(outcome.body, nullptr, false);
    if (!answer.is_object())
        return fail(unanswered(BackendFailure::Kind::BadAnswer, "the answer is not JSON"));
    std::string ticket;
    // The ticket is checked by hand because LoginResult does not carry it: the game's callback
    // never sees it in the result. A login without a usable ticket fails, leaving the earlier
    // session in place.
    if (pending.login) {
        const auto it = answer.find("SessionTicket");
        if (it == answer.end() || !it->is_string() || it->get<std::string>().empty())
            return fail(
                unanswered(BackendFailure::Kind::BadAnswer, "the login answer has no ticket"));
        ticket = it->get<std::string>();
    }
    // Decode before touching the session, so a malformed answer changes nothing; the result's
    // callback runs outside the try: what the game does with it is its own business.
    std::function<void()> deliver;
    try {
        deliver = pending.decode(answer);
    } catch (const ShapeError& e) {
        return fail(unanswered(BackendFailure::Kind::BadAnswer, e.what()));
    }
    // The session is stored before deliver(), so an operation issued from the login's own callback
    // is already signed with the new ticket. The id has been checked as text by the decode of
    // LoginResult, so the empty default is not used here.
    if (pending.login) {
        ticket_ = std::move(ticket);
        accountId_ = answer.value("PlayFabId", std::string());
    }
    deliver();
}

// ---- the operations -------------------------------------------------------------------------

BackendRequest HttpBackendClient::getUserData(const std::string& accountId, DataCallback onSuccess,
                                              ErrorCallback onError) {
    GetUserDataRequest request;
    // An empty id leaves PlayFabId out of the request altogether, instead of sending an empty
    // string.
    if (!accountId.empty())
        request.PlayFabId = accountId;
    return GetUserData(
        request,
        [onSuccess = std::move(onSuccess)](const GetUserDataResult& result) {
            // Flattens the records to key and value; a caller who needs LastUpdated or Permission
            // has to use GetUserData.
            UserData data;
            for (const auto& [key, record] : result.Data)
                data.emplace(key, record.Value);
            if (onSuccess)
                onSuccess(std::move(data));
        },
        [onError = std::move(onError)](const BackendFailure& failure) {
            // This simpler interface passes on just the message; kind, code and HTTP status are
            // lost here.
            if (onError)
                onError(failure.message);
        });
}

BackendRequest HttpBackendClient::updateUserData(const UserData& changes,
                                                 std::function<void()> onSuccess,
                                                 ErrorCallback onError) {
    UpdateUserDataRequest request;
    for (const auto& [key, value] : changes)
        request.Data.emplace(key, value);
    // Writes made through this overload ask for Public on the keys they send; to choose another
    // permission, or send none, use UpdateUserData.
    request.Permission = "Public";
    return UpdateUserData(
        request,
        [onSuccess = std::move(onSuccess)](EmptyResult) {
            if (onSuccess)
                onSuccess();
        },
        [onError = std::move(onError)](const BackendFailure& failure) {
            if (onError)
                onError(failure.message);
        });
}

BackendRequest HttpBackendClient::LoginWithCustomID(const LoginWithCustomIDRequest& request,
                                                    ResultCallback<LoginResult> onSuccess,
                                                    FailureCallback onError) {
    // The true marks a login: the answer must hold a SessionTicket, which then replaces the
    // session. Result is deduced from the type of onSuccess.
    return callFor("LoginWithCustomID", encode(request), true, std::move(onSuccess), onError);
}
BackendRequest HttpBackendClient::LoginWithEmailAddress(const LoginWithEmailAddressRequest& request,
                                                        ResultCallback<LoginResult> onSuccess,
                                                        FailureCallback onError) {
    return callFor("LoginWithEmailAddress", encode(request), true, std::move(onSuccess), onError);
}
BackendRequest HttpBackendClient::RegisterPlayFabUser(const RegisterPlayFabUserRequest& request,
                                                      ResultCallback<LoginResult> onSuccess,
                                                      FailureCallback onError) {
    // Registering also signs in, hence the login flag. The result type is spelled out because it
    // cannot be deduced from a lambda.
    return callFor<LoginResult>(
        "RegisterPlayFabUser", encode(request), true,
        [onSuccess = std::move(onSuccess)](LoginResult result) {
            // A registration that succeeded has made the account, so the flag is set here whatever
            // the answer says; without this, an answer lacking NewlyCreated would read as false.
            result.NewlyCreated = true;
            if (onSuccess)
                onSuccess(std::move(result));
        },
        onError);
}
BackendRequest
HttpBackendClient::SendAccountRecoveryEmail(const SendAccountRecoveryEmailRequest& request,
                                            ResultCallback<EmptyResult> onSuccess,
                                            FailureCallback onError) {
    // Not a login: the session stays as it is, and a ticket already held is still sent along.
    return callFor("SendAccountRecoveryEmail", encode(request), false, std::move(onSuccess),
                   onError);
}
BackendRequest HttpBackendClient::LoginWithFacebook(const LoginWithFacebookRequest& request,
                                                    ResultCallback<LoginResult> onSuccess,
                                                    FailureCallback onError) {
    return callFor("LoginWithFacebook", encode(request), true, std::move(onSuccess), onError);
}
BackendRequest HttpBackendClient::LinkFacebookAccount(const LinkFacebookAccountRequest& request,
                                                      ResultCallback<EmptyResult> onSuccess,
                                                      FailureCallback onError) {
    // Unlike LoginWithFacebook this leaves the session alone: the request names no account, and
    // the bearer ticket is what identifies the caller.
    return callFor("LinkFacebookAccount", encode(request), false, std::move(onSuccess), onError);
}
BackendRequest HttpBackendClient::UpdateUserTitleDisplayName(
    const UpdateUserTitleDisplayNameRequest& request,
    ResultCallback<UpdateUserTitleDisplayNameResult> onSuccess, FailureCallback onError) {
    return callFor("UpdateUserTitleDisplayName", encode(request), false, std::move(onSuccess),
                   onError);
}
BackendRequest HttpBackendClient::GetUserData(const GetUserDataRequest& request,
                                              ResultCallback<GetUserDataResult> onSuccess,
                                              FailureCallback onError) {
    return callFor("GetUserData", encode(request), false, std::move(onSuccess), onError);
}
BackendRequest HttpBackendClient::UpdateUserData(const UpdateUserDataRequest& request,
                                                 ResultCallback<EmptyResult> onSuccess,
                                                 FailureCallback onError) {
    return callFor("UpdateUserData", encode(request), false, std::move(onSuccess), onError);
}
BackendRequest HttpBackendClient::GetFriendsList(const GetFriendsListRequest& request,
                                                 ResultCallback<GetFriendsListResult> onSuccess,
                                                 FailureCallback onError) {
    return callFor("GetFriendsList", encode(request), false, std::move(onSuccess), onError);
}
BackendRequest HttpBackendClient::AddFriend(const AddFriendRequest& request,
                                            ResultCallback<AddFriendResult> onSuccess,
                                            FailureCallback onError) {
    return callFor("AddFriend", encode(request), false, std::move(onSuccess), onError);
}
BackendRequest HttpBackendClient::RemoveFriend(const RemoveFriendRequest& request,
                                               ResultCallback<EmptyResult> onSuccess,
                                               FailureCallback onError) {
    return callFor("RemoveFriend", encode(request), false, std::move(onSuccess), onError);
}
BackendRequest HttpBackendClient::GetPhotonAuthenticationToken(
    const GetPhotonAuthenticationTokenRequest& request,
    ResultCallback<GetPhotonAuthenticationTokenResult> onSuccess, FailureCallback onError) {
    return callFor("GetPhotonAuthenticationToken", encode(request), false, std::move(onSuccess),
                   onError);
}

} // namespace net
