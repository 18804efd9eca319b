// A backend answer reaches its owner only while the owner's request handle lives: an owner that
// dies (or cancels, or replaces its request) before the answer never hears it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/net/backend_client.h"

namespace net {
namespace {

/// A backend whose answers wait until the test delivers them, later, as replies would come.
class LaterBackend final : public BackendClient {
public:
    BackendRequest getUserData(const std::string& accountId, DataCallback onSuccess,
                               ErrorCallback) override {
        auto [handle, ticket] = BackendRequest::start();
        pending_.push_back(ticket.guard([accountId, onSuccess = std::move(onSuccess)] {
            onSuccess({{"owner", accountId}});
        }));
        return std::move(handle);
    }
    BackendRequest updateUserData(const UserData&, std::function<void()> onSuccess,
                                  ErrorCallback) override {
        auto [handle, ticket] = BackendRequest::start();
        pending_.push_back(ticket.guard(std::move(onSuccess)));
        return std::move(handle);
    }
    /// Answers every pending request, in order.
    void deliver() {
        auto answers = std::move(pending_);
        pending_.clear();
        for (auto& answer : answers)
            answer();
    }

private:
    std::vector<std::function<void()>> pending_;
};

/// Something that asks for data and keeps its request as a member, as a component would.
struct Owner {
    Owner(BackendClient& backend, std::vector<std::string>& heard, const std::string& id)
        : heard(heard) {
        request = backend.getUserData(
            id,
            [this](UserData data) {
                this->heard.push_back(data.at("owner")); // touches the owner: must be alive
            },
            [](const std::string&) {});
    }
    std::vector<std::string>& heard;
    BackendRequest request;
    BackendRequest spare;
};

TEST(BackendRequest, OnlyOwnersThatStillWaitHearTheAnswer) {
    struct Case {
        const char* what;
        std::function<void(std::unique_ptr<Owner>&, BackendClient&)> before;
        bool heard;
    };
    const std::vector<Case> cases = {
        {"owner alive", [](auto&, auto&) {}, true},
        {"owner destroyed first", [](auto& owner, auto&) { owner.reset(); }, false},
        {"request cancelled", [](auto& owner, auto&) { owner->request.cancel(); }, false},
        {"request replaced by a newer one",
         [](auto& owner, auto& backend) {
             owner->request = backend.getUserData(
                 "newer", [](const UserData&) {}, nullptr);
         },
         false},
        {"handle moved to another member",
         [](auto& owner, auto&) {
             owner->spare = std::move(owner->request);
             EXPECT_FALSE(owner->request.active());
         },
         true},
        {"request detached", [](auto& owner, auto&) { owner->request.detach(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LaterBackend backend;
        std::vector<std::string> heard;
        auto owner = std::make_unique<Owner>(backend, heard, "me");
        c.before(owner, backend);
        backend.deliver();
        EXPECT_EQ(heard, c.heard ? std::vector<std::string>{"me"} : std::vector<std::string>{});
    }
}

TEST(BackendRequest, WriteAnswerIsDroppedWithItsHandle) {
    LaterBackend backend;
    int answers = 0;
    {
        auto dropped = backend.updateUserData(
            {{"Coins", "5"}}, [&] { ++answers; }, nullptr);
    }
    auto kept = backend.updateUserData(
        {{"Coins", "6"}}, [&] { answers += 10; }, nullptr);
    backend.deliver();
    EXPECT_EQ(answers, 10);
}

} // namespace
} // namespace net
