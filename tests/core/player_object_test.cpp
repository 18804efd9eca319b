/*
 * Checks how a seat gets its profile: a computer seat makes one up on construction, while a human
 * seat asks the backend and fills its data when the answer comes. A fake backend queues the
 * requests, so a test chooses when, and whether, each is answered. The backend has to be installed
 * before a seat is built, because the request goes out during construction. The late-answer test
 * also covers a seat that is destroyed while its request is open.
 */
#include "core/game_manager.h"
#include "core/player_object.h"
#include "platform/engine/app.h"
#include "platform/net/backend_client.h"
#include "tests/support/memory_config.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace {

/// A backend that keeps every request until the test answers it, as a network reply would; an
/// answer reaches only a request that is still live, as in a real binding.
class PendingBackend : public net::BackendClient {
public:
    struct Request {
        std::string id;
        net::RequestTicket ticket;
        DataCallback onSuccess;
        ErrorCallback onError;
        // The ticket is checked when the answer is given, not when the request is made, since the
        // seat may have been destroyed in between.
        void succeed(net::UserData data) const {
            if (ticket.live())
                onSuccess(std::move(data));
        }
        void fail(const std::string& message) const {
            if (ticket.live())
                onError(message);
        }
    };
    net::BackendRequest getUserData(const std::string& accountId, DataCallback onSuccess,
                                    ErrorCallback onError) override {
        // The two halves part here: the caller owns the handle, and the stored ticket tells
        // whether the request is still wanted.
        auto [handle, ticket] = net::BackendRequest::start();
        requests.push_back({accountId, ticket, std::move(onSuccess), std::move(onError)});
        // The move is spelled out because a structured binding is not moved implicitly on return.
        return std::move(handle);
    }
    // Writes are only recorded. Both callbacks are dropped, so a caller waiting for the outcome of
    // an update would wait forever.
    net::BackendRequest updateUserData(const net::UserData& changes,
                                       std::function<void()> /*onSuccess*/,
                                       ErrorCallback /*onError*/) override {
        writes.push_back(changes);
        return net::BackendRequest::start().first;
    }
    std::vector<Request> requests;
    std::vector<net::UserData> writes;
};

struct Device {
    explicit Device(std::uint64_t seed = 7) : app(memoryConfig("device", seed)), scope(app) {}
    // Call this before building a human seat, or the seat finds no backend. The returned reference
    // relies on the app holding the shared pointer after the local one is gone.
    PendingBackend& withBackend() {
        auto backend = std::make_shared<PendingBackend>();
        app.setService<net::BackendClient>(backend);
        return *backend;
    }
    // Declared before the scope, which is constructed from it; members are destroyed in reverse
    // order, so the scope ends while the app still exists.
    engine::App app;
    engine::App::Scope scope;
};

std::shared_ptr<PlayerObject> seat(std::string id) {
    return std::make_shared<PlayerObject>("name", std::move(id), engine::Sprite{"avatar"}, 2, 3, 1);
}

TEST(PlayerObject, BotMarkerAnywhereInTheIdMakesAComputerSeat) {
    struct Case {
        std::string id;
        bool bot;
    };
    const std::vector<Case> cases = {
        {"_BOT", true},        {"Player_BOT", true}, {"_BOT2", true}, {"a_BOTb", true},
        {"8F3A2C11D0", false}, {"BOT", false},       {"_bot", false}, {"_B_OT", false},
    };
    for (const Case& c : cases) {
        // A new device for each id, so the request count starts at zero.
        Device device;
        PendingBackend& backend = device.withBackend();
        auto record = seat(c.id);
        EXPECT_EQ(record->isBot, c.bot) << c.id;
        // A computer seat never asks the backend; a human seat asks once, by its id.
        ASSERT_EQ(backend.requests.size(), c.bot ? 0u : 1u) << c.id;
        if (!c.bot) {
            EXPECT_EQ(backend.requests[0].id, c.id);
            EXPECT_FALSE(record->data.hasData());
        }
    }
}

TEST(PlayerObject, ComputerSeatProfileHasFiveValuesInRange) {
    // Limits apply to the number before scaling. Coins, with 1, 10000 and 100, are thus multiples
    // of 100 from 100 to 999900.
    struct Range {
        std::string_view key;
        int min, maxExclusive, factor;
    };
    const std::vector<Range> ranges = {
        {MyPlayerData::GamesPlayedKey, 500, 1000, 1},
        {MyPlayerData::TwoPlayerWinsKey, 1, 250, 1},
        {MyPlayerData::FourPlayerWinsKey, 1, 250, 1},
        {MyPlayerData::TotalEarningsKey, 10000, 50000, 100},
        {MyPlayerData::CoinsKey, 1, 10000, 100},
    };
    Device device;
    // Many seats are drawn from one device, to give a value at the edge of its range a chance to
    // turn up.
    for (int i = 0; i < 300; ++i) {
        auto bot = seat("Bot_BOT" + std::to_string(i));
        ASSERT_TRUE(bot->data.hasData());
        // Equal sizes, together with the lookup of each key below, prove that the profile holds no
        // further keys.
        EXPECT_EQ(bot->data.data->size(), ranges.size());
        for (const Range& r : ranges) {
            const auto text = bot->data.value(r.key);
            ASSERT_TRUE(text) << r.key;
            const int v = std::stoi(*text);
            EXPECT_EQ(std::to_string(v), *text); // plain decimal text
            EXPECT_EQ(v % r.factor, 0) << r.key;
            EXPECT_GE(v / r.factor, r.min) << r.key;
            EXPECT_LT(v / r.factor, r.maxExclusive) << r.key;
        }
    }
}

TEST(PlayerObject, ComputerSeatProfileFollowsTheDeviceSeed) {
    // Each call builds a new device, so equal seeds start from the same state. The map is returned
    // by value, as the seat and device are gone after the call.
    auto profileOn = [](std::uint64_t seed) {
        Device device(seed);
        return *seat("x_BOT")->data.data;
    };
    EXPECT_EQ(profileOn(11), profileOn(11));
    EXPECT_NE(profileOn(11), profileOn(12));
}

TEST(PlayerObject, HumanSeatWithoutBackendKeepsEmptyData) {
    Device device;
    auto human = seat("8F3A2C11D0");
    EXPECT_FALSE(human->isBot);
    EXPECT_FALSE(human->data.hasData());
    // The -1 shows that there is no map at all; an empty one would read as 0.
    EXPECT_EQ(human->data.GetPlayedGamesCount(), -1);
    EXPECT_TRUE(device.app.console().contains("Get user data error"));
}

TEST(PlayerObject, HumanSeatProfileArrivesLaterOrFails) {
    Device device;
    PendingBackend& backend = device.withBackend();
    auto loaded = seat("AAA");
    auto failed = seat("BBB");
    ASSERT_EQ(backend.requests.size(), 2u);
    // Answered only after both seats exist, which shows that each answer lands in the seat that
    // asked for it.
    backend.requests[0].succeed({{"GamesPlayed", "42"}, {"Coins", "700"}});
    backend.requests[1].fail("account not found");
    EXPECT_EQ(loaded->data.GetPlayedGamesCount(), 42);
    EXPECT_EQ(loaded->data.GetCoins(), 700);
    EXPECT_FALSE(failed->data.hasData());
    EXPECT_TRUE(device.app.console().contains("account not found"));
}

TEST(PlayerObject, ProfileArrivingAfterTheMatchEndedIsDropped) {
    Device device;
    PendingBackend& backend = device.withBackend();
    GameManager& gm = GameManager::Instance();
    // The seat lives in storage the test owns, so after the seat is gone the test can see
    // whether the late answer still writes into it.
    constexpr auto kFreed = std::byte{0xA5};
    alignas(PlayerObject) std::array<std::byte, sizeof(PlayerObject)> storage{};
    // The deleter runs the destructor alone, because the memory belongs to the array and must stay
    // readable after the seat is gone.
    gm.playerObjects.push_back(std::shared_ptr<PlayerObject>(
        new (storage.data()) PlayerObject("name", "AAA", engine::Sprite{"avatar"}, 2, 3, 1),
        [](PlayerObject* gone) { gone->~PlayerObject(); }));
    const auto stillPlaying = seat("BBB");
    gm.playerObjects.clear(); // the match is left before the answers
    // Fill after the seat is destroyed, never before, or its destructor would run on overwritten
    // members. From here on a changed byte means a write into the dead seat.
    storage.fill(kFreed);
    ASSERT_EQ(backend.requests.size(), 2u);
    EXPECT_FALSE(backend.requests[0].ticket.live()) << "the seat's death cancels its request";
    EXPECT_TRUE(backend.requests[1].ticket.live());

    // The first answer must be swallowed by its dead ticket; the second proves that answers still
    // get through.
    backend.requests[0].succeed({{"GamesPlayed", "42"}});
    backend.requests[1].succeed({{"GamesPlayed", "7"}});

    for (std::byte b : storage) {
        ASSERT_EQ(b, kFreed) << "the answer wrote into the seat that was gone";
    }
    EXPECT_EQ(stillPlaying->data.GetPlayedGamesCount(), 7); // a live seat still takes its answer
}

TEST(PlayerObject, SeatKeepsWhatItWasGiven) {
    Device device;
    auto bot = seat("x_BOT");
    EXPECT_EQ(bot->PawnSpriteIndex, 2);
    EXPECT_EQ(bot->DiceSpriteIndex, 3);
    EXPECT_EQ(bot->SubscriptionStatus, 1);
    EXPECT_EQ(bot->avatar.key, "avatar");
    EXPECT_FALSE(bot->canEnterHome);
    EXPECT_EQ(bot->finishedPawns, 0);
}

} // namespace
