#pragma once
// The backend client the game talks to for accounts, profile data, friends and the multiplayer
// token. A binding registers itself as the App's service (App::setService<net::BackendClient>);
// every callback is delivered on the main thread, inside the device's frame (service()).
//
// Every request returns a BackendRequest. Its owner keeps it as a member: when the owner dies
// first, the handle dies with it and the answer is dropped, so no callback ever reaches a
// destroyed object.
//
// The operations carry the names the game calls them by and their request and result fields
// are named as on the wire (protocol/backend_api.h). The session ticket of a login stays inside
// the binding, which sends it with every later operation: the game never holds it, so it can
// never log it.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/backend_api.h"

namespace net {

/// One account's user data: key to value text.
using UserData = std::map<std::string, std::string, std::less<>>;

/// The binding's side of a request: whether its owner still waits for the answer.
class RequestTicket {
public:
    RequestTicket() = default;
    /// False once the request was cancelled (or its handle destroyed).
    bool live() const { return cancelled_ && !*cancelled_; }
    /// `fn` wrapped to run only while the request is live; for bindings that store callbacks.
    template <typename Fn> auto guard(Fn fn) const {
        return [cancelled = cancelled_, fn = std::move(fn)](auto&&... args) {
            if (cancelled && !*cancelled)
                fn(std::forward<decltype(args)>(args)...);
        };
    }

private:
    friend class BackendRequest;
    explicit RequestTicket(std::shared_ptr<const bool> cancelled)
        : cancelled_(std::move(cancelled)) {}
    std::shared_ptr<const bool> cancelled_;
};

/// The owner's side of a pending request: cancels it when destroyed or on cancel(). Movable, not
/// copyable. Main thread only, like the callbacks.
class [[nodiscard]] BackendRequest {
public:
    BackendRequest() = default;
    ~BackendRequest() { cancel(); }
    BackendRequest(BackendRequest&& other) noexcept : cancelled_(std::move(other.cancelled_)) {}
    BackendRequest& operator=(BackendRequest&& other) noexcept {
        if (this != &other) {
            cancel();
            cancelled_ = std::move(other.cancelled_);
        }
        return *this;
    }
    BackendRequest(const BackendRequest&) = delete;
    BackendRequest& operator=(const BackendRequest&) = delete;

    /// A new pending request and the ticket its binding keeps.
    static std::pair<BackendRequest, RequestTicket> start() {
        auto cancelled = std::make_shared<bool>(false);
        return {BackendRequest(cancelled), RequestTicket(cancelled)};
    }

    /// No callback of the request runs after this. A write may still reach the backend.
    void cancel() {
        if (cancelled_)
            *cancelled_ = true;
        cancelled_.reset();
    }
    /// Lets the request run to its end without an owner; for callbacks that touch nothing that
    /// may die first (a log line).
    void detach() { cancelled_.reset(); }
    /// True while the handle still guards a request.
    bool active() const { return cancelled_ != nullptr; }

private:
    explicit BackendRequest(std::shared_ptr<bool> cancelled) : cancelled_(std::move(cancelled)) {}
    std::shared_ptr<bool> cancelled_;
};

/// Why a request failed: the server's refusal, or no usable answer at all.
struct BackendFailure {
    enum class Kind {
        Refused,        ///< the server answered an error: code, name and message are its own
        TimedOut,       ///< no answer within the binding's time-out
        ConnectionLost, ///< the connection dropped before the answer came
        ConnectFailed,  ///< the server could not be reached
        BadAnswer,      ///< an answer that is not the operation's result
    };
    Kind kind = Kind::Refused;
    protocol::BackendError code = protocol::BackendError::InternalError;
    /// The code's name ("AccountNotFound"), or the kind's ("RequestTimedOut", ...).
    std::string name;
    /// Readable text: the server's errorMessage, or what went wrong on the way.
    std::string message;
    int httpStatus = 0; ///< 0 when no answer arrived
};

/// The name a failure of this kind carries when the server did not answer.
std::string backendFailureName(BackendFailure::Kind kind);

// ---- requests and results, fields as on the wire ------------------------------------------

/// A login's answer. The session ticket is kept by the binding.
struct LoginResult {
    std::string PlayFabId;
    bool NewlyCreated = false;
};
/// An operation that answers nothing but success.
struct EmptyResult {};

struct LoginWithCustomIDRequest {
    std::string TitleId;
    std::string CustomId;
    bool CreateAccount = false;
};
struct LoginWithEmailAddressRequest {
    std::string TitleId;
    std::string Email;
    std::string Password;
};
struct RegisterPlayFabUserRequest {
    std::string TitleId;
    std::string Email;
    std::string Password;
    std::optional<std::string> DisplayName{};
};
struct SendAccountRecoveryEmailRequest {
    std::string TitleId;
    std::string Email;
};
struct LoginWithFacebookRequest {
    std::string TitleId;
    std::string AccessToken;
    bool CreateAccount = false;
};
struct LinkFacebookAccountRequest {
    std::string AccessToken;
    bool ForceLink = false;
};
struct UpdateUserTitleDisplayNameRequest {
    std::string DisplayName;
};
struct UpdateUserTitleDisplayNameResult {
    std::string DisplayName;
};
struct GetUserDataRequest {
    std::optional<std::string> PlayFabId{};         ///< absent: the own account
    std::optional<std::vector<std::string>> Keys{}; ///< absent: every key
};
/// One key of an account's data.
struct UserDataRecord {
    std::string Value;
    std::string LastUpdated; ///< UTC "YYYY-MM-DDTHH:MM:SSZ"
    std::string Permission;  ///< "Public" or "Private"
};
struct GetUserDataResult {
    std::map<std::string, UserDataRecord, std::less<>> Data;
};
struct UpdateUserDataRequest {
    /// Key to new text; nullopt removes the key.
    std::map<std::string, std::optional<std::string>, std::less<>> Data;
    std::optional<std::string> Permission{}; ///< absent: "Private"
};
struct GetFriendsListRequest {
    bool IncludeFacebookFriends = false;
};
/// The social side of a friend who has one.
struct FriendFacebookInfo {
    std::string FacebookId;
};
/// One entry of the friend list.
struct FriendInfo {
    std::string FriendPlayFabId;
    std::string TitleDisplayName;
    std::optional<FriendFacebookInfo> FacebookInfo{};
};
struct GetFriendsListResult {
    std::vector<FriendInfo> Friends;
};
struct AddFriendRequest {
    std::string FriendPlayFabId;
};
struct AddFriendResult {
    bool Created = false;
};
struct RemoveFriendRequest {
    std::string FriendPlayFabId;
};
struct GetPhotonAuthenticationTokenRequest {
    std::string PhotonApplicationId;
};
struct GetPhotonAuthenticationTokenResult {
    std::string PhotonCustomAuthenticationToken;
};

/// Backend operations. Exactly one of the two callbacks runs per request, unless it is
/// cancelled first; then neither does.
class BackendClient {
public:
    using DataCallback = std::function<void(UserData data)>;
    using ErrorCallback = std::function<void(const std::string& message)>;
    template <class Result> using ResultCallback = std::function<void(Result result)>;
    using FailureCallback = std::function<void(const BackendFailure& failure)>;

    virtual ~BackendClient() = default;

    /// Reads the whole public user data of the account `accountId`.
    virtual BackendRequest getUserData(const std::string& accountId, DataCallback onSuccess,
                                       ErrorCallback onError) = 0;
    /// Writes keys of the own account's user data (permission Public); other keys stay as they
    /// are.
    virtual BackendRequest updateUserData(const UserData& changes, std::function<void()> onSuccess,
                                          ErrorCallback onError) = 0;

    // The operations of the backend API. A client that serves user data only (a test double)
    // refuses each of them at once with UnknownOperation.
    virtual BackendRequest LoginWithCustomID(const LoginWithCustomIDRequest& request,
                                             ResultCallback<LoginResult> onSuccess,
                                             FailureCallback onError);
    virtual BackendRequest LoginWithEmailAddress(const LoginWithEmailAddressRequest& request,
                                                 ResultCallback<LoginResult> onSuccess,
                                                 FailureCallback onError);
    /// Answers NewlyCreated true.
    virtual BackendRequest RegisterPlayFabUser(const RegisterPlayFabUserRequest& request,
                                               ResultCallback<LoginResult> onSuccess,
                                               FailureCallback onError);
    virtual BackendRequest SendAccountRecoveryEmail(const SendAccountRecoveryEmailRequest& request,
                                                    ResultCallback<EmptyResult> onSuccess,
                                                    FailureCallback onError);
    virtual BackendRequest LoginWithFacebook(const LoginWithFacebookRequest& request,
                                             ResultCallback<LoginResult> onSuccess,
                                             FailureCallback onError);
    virtual BackendRequest LinkFacebookAccount(const LinkFacebookAccountRequest& request,
                                               ResultCallback<EmptyResult> onSuccess,
                                               FailureCallback onError);
    virtual BackendRequest
    UpdateUserTitleDisplayName(const UpdateUserTitleDisplayNameRequest& request,
                               ResultCallback<UpdateUserTitleDisplayNameResult> onSuccess,
                               FailureCallback onError);
    virtual BackendRequest GetUserData(const GetUserDataRequest& request,
                                       ResultCallback<GetUserDataResult> onSuccess,
                                       FailureCallback onError);
    virtual BackendRequest UpdateUserData(const UpdateUserDataRequest& request,
                                          ResultCallback<EmptyResult> onSuccess,
                                          FailureCallback onError);
    virtual BackendRequest GetFriendsList(const GetFriendsListRequest& request,
                                          ResultCallback<GetFriendsListResult> onSuccess,
                                          FailureCallback onError);
    virtual BackendRequest AddFriend(const AddFriendRequest& request,
                                     ResultCallback<AddFriendResult> onSuccess,
                                     FailureCallback onError);
    virtual BackendRequest RemoveFriend(const RemoveFriendRequest& request,
                                        ResultCallback<EmptyResult> onSuccess,
                                        FailureCallback onError);
    virtual BackendRequest
    GetPhotonAuthenticationToken(const GetPhotonAuthenticationTokenRequest& request,
                                 ResultCallback<GetPhotonAuthenticationTokenResult> onSuccess,
                                 FailureCallback onError);

    /// Delivers the answers that arrived; the device calls it once per frame.
    virtual void service() {}
    /// True while a login's session ticket is held (operations past the login may be sent).
    virtual bool hasSession() const { return false; }
    /// Forgets the session ticket (a user switch); later operations are NotAuthenticated.
    virtual void forgetSession() {}
};

} // namespace net
