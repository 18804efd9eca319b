#pragma once
// The backend client the game talks to for account data. A binding registers itself as the
// App's service (App::setService<net::BackendClient>); every callback is delivered on the main
// thread, inside the device's frame.

#include <functional>
#include <map>
#include <string>

namespace net {

/// One account's user data: key to value text.
using UserData = std::map<std::string, std::string, std::less<>>;

/// Backend operations. Exactly one of the two callbacks runs per request.
class BackendClient {
public:
    using DataCallback = std::function<void(UserData data)>;
    using ErrorCallback = std::function<void(const std::string& message)>;

    virtual ~BackendClient() = default;

    /// Reads the whole public user data of the account `playFabId`.
    virtual void getUserData(const std::string& playFabId, DataCallback onSuccess,
                             ErrorCallback onError) = 0;
    /// Writes keys of the own account's user data; other keys stay as they are.
    virtual void updateUserData(const UserData& changes, std::function<void()> onSuccess,
                                ErrorCallback onError) = 0;
};

} // namespace net
