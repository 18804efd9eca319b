#pragma once
// The backend client the game talks to for account data. A binding registers itself as the
// App's service (App::setService<net::BackendClient>); every callback is delivered on the main
// thread, inside the device's frame.
//
// Every request returns a BackendRequest. Its owner keeps it as a member: when the owner dies
// first, the handle dies with it and the answer is dropped, so no callback ever reaches a
// destroyed object.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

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

/// Backend operations. Exactly one of the two callbacks runs per request, unless it is
/// cancelled first; then neither does.
class BackendClient {
public:
    using DataCallback = std::function<void(UserData data)>;
    using ErrorCallback = std::function<void(const std::string& message)>;

    virtual ~BackendClient() = default;

    /// Reads the whole public user data of the account `accountId`.
    virtual BackendRequest getUserData(const std::string& accountId, DataCallback onSuccess,
                                       ErrorCallback onError) = 0;
    /// Writes keys of the own account's user data; other keys stay as they are.
    virtual BackendRequest updateUserData(const UserData& changes, std::function<void()> onSuccess,
                                          ErrorCallback onError) = 0;
};

} // namespace net
