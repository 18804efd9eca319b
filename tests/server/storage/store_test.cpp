// What every store must do, written once: each implementation joins the type list below.

#include <gtest/gtest.h>

#include "server/storage/memory_store.h"
#include "server/storage/sqlite_store.h"
#include "tests/server/storage/temp_folder.h"

namespace server::storage {
namespace {

/// An empty store of each kind: in memory, or a new file in a folder of its own.
template <typename S> struct EmptyStore { S store; };
// This store needs a path. Members are built in order and destroyed in reverse, so the folder is
// there before the store opens its file and outlives the store.
template <> struct EmptyStore<SqliteStore> {
    TempFolder folder;
    SqliteStore store{SqliteStore::fileIn(folder.path())};
};

// The fixture is built anew for each test and each store type, so every test starts with an empty
// store and may reuse ids such as A1.
template <typename S> class StoreConformance : public ::testing::Test {
protected:
    // Tests reach this through this->account, because names from a base class that depends on the
    // type parameter are not found without it.
    static Account account(std::string id) {
        Account a;
        a.id = std::move(id);
        a.displayName = "name of " + a.id;
        a.createdAt = 1000;
        return a;
    }

    EmptyStore<S> empty;
    // Bound to a member of `empty`, which is therefore declared first.
    S& store = empty.store;
};

using Stores = ::testing::Types<MemoryStore, SqliteStore>;
// A store that cannot be made without arguments also needs its own EmptyStore specialization, as
// SqliteStore has.
TYPED_TEST_SUITE(StoreConformance, Stores);

TYPED_TEST(StoreConformance, AccountsAreFoundByEveryKeyTheyHold) {
    auto& s = this->store;
    auto guest = this->account("A1");
    guest.customIdHash = "hash-of-device";
    auto member = this->account("B2");
    member.email = "ann@example.org";
    member.passwordHash = "argon";
    // Two networks on one account: either pair alone has to find it.
    member.socialIds = {{"social", "s-17"}, {"other", "o-3"}};
    ASSERT_EQ(s.createAccount(guest), StoreError::None);
    ASSERT_EQ(s.createAccount(member), StoreError::None);

    EXPECT_EQ(s.accountById("A1"), guest);
    EXPECT_EQ(s.accountByCustomId("hash-of-device"), guest);
    EXPECT_EQ(s.accountByEmail("ann@example.org"), member);
    EXPECT_EQ(s.accountBySocialId({"social", "s-17"}), member);
    EXPECT_EQ(s.accountBySocialId({"other", "o-3"}), member);
    struct Miss {
        const char* what = nullptr;
        std::optional<Account> found;
    };
    // The last miss uses an id that exists, s-17, under a network it was not stored with, so a
    // lookup has to match the pair and not the id alone.
    const std::vector<Miss> misses = {
        {"unknown id", s.accountById("C3")},
        {"unknown custom id", s.accountByCustomId("other-device")},
        {"unknown email", s.accountByEmail("bob@example.org")},
        {"same social id on another network", s.accountBySocialId({"other", "s-17"})},
    };
    for (const auto& miss : misses)
        EXPECT_EQ(miss.found, std::nullopt) << miss.what;
}

TYPED_TEST(StoreConformance, NoKeyBelongsToTwoAccounts) {
    auto& s = this->store;
    auto first = this->account("A1");
    first.customIdHash = "device";
    first.email = "ann@example.org";
    first.socialIds = {{"social", "s-1"}};
    ASSERT_EQ(s.createAccount(first), StoreError::None);
    struct Case {
        const char* what = nullptr;
        Account second;
    };
    auto sameId = this->account("A1");
    auto sameDevice = this->account("B1");
    sameDevice.customIdHash = "device";
    auto sameEmail = this->account("B2");
    sameEmail.email = "ann@example.org";
    auto sameSocial = this->account("B3");
    // The free pair stands before the taken one. A store that saves keys one by one has already
    // saved {"other", "x"} when it meets the conflict, and must take it back; the end of the test
    // looks for it.
    sameSocial.socialIds = {{"other", "x"}, {"social", "s-1"}};
    for (const auto& c : std::vector<Case>{{"id", sameId},
                                           {"custom id", sameDevice},
                                           {"email", sameEmail},
                                           {"social id", sameSocial}}) {
        EXPECT_EQ(s.createAccount(c.second), StoreError::Conflict) << c.what;
        // An account without any keys, which must be accepted right after the refusal and then
        // serves as the target of the update below.
        auto other = this->account("U-" + std::string(c.what));
        ASSERT_EQ(s.createAccount(other), StoreError::None) << c.what;
        if (c.second.id == first.id)
            continue; // an update keeps its id
        // The contested key under the id of an account that exists, so the update can only be
        // refused for the key and not because the account is missing.
        auto linked = c.second;
        linked.id = other.id;
        EXPECT_EQ(s.updateAccount(linked), StoreError::Conflict) << c.what;
    }
    // Nothing of the refused accounts was kept.
    EXPECT_EQ(s.accountBySocialId({"other", "x"}), std::nullopt);
    // One create and one update tried to take this email; it still leads to its first holder.
    EXPECT_EQ(s.accountByEmail("ann@example.org")->id, "A1");
}

TYPED_TEST(StoreConformance, AnUpdateMovesTheKeysOfTheAccount) {
    auto& s = this->store;
    auto a = this->account("A1");
    a.customIdHash = "device";
    ASSERT_EQ(s.createAccount(a), StoreError::None);
    // A guest adds an email and a social sign-in, and gives up its device id.
    a.customIdHash.reset();
    a.email = "ann@example.org";
    a.socialIds = {{"social", "s-1"}};
    a.displayName = "Ann";
    a.createdAt = 5; // not the store's to change
    // The update carries the whole account, so a key that is unset in it is removed from the store
    // and no longer finds the account.
    ASSERT_EQ(s.updateAccount(a), StoreError::None);
    EXPECT_EQ(s.accountByCustomId("device"), std::nullopt);
    EXPECT_EQ(s.accountByEmail("ann@example.org")->displayName, "Ann");
    EXPECT_EQ(s.accountBySocialId({"social", "s-1"})->id, "A1");
    // The update came with 5 and still reported success: the store ignores a changed creation time
    // instead of refusing it, and keeps the 1000 from createAccount.
    EXPECT_EQ(s.accountById("A1")->createdAt, 1000);
    // The freed device id may start another account.
    auto b = this->account("B1");
    b.customIdHash = "device";
    EXPECT_EQ(s.createAccount(b), StoreError::None);
    // An update does not create the account it fails to find.
    EXPECT_EQ(s.updateAccount(this->account("nobody")), StoreError::Missing);
}

TYPED_TEST(StoreConformance, ProfileDataKeepsValueTimeAndPermission) {
    auto& s = this->store;
    ASSERT_EQ(s.createAccount(this->account("A1")), StoreError::None);
    const DataEntry coins{"500", 10, Permission::Public};
    const DataEntry avatar{"7", 11, Permission::Private};
    ASSERT_EQ(s.writeData("A1", {{"Coins", coins}, {"Avatar", avatar}}), StoreError::None);
    // An empty key list asks for all entries of the account.
    EXPECT_EQ(s.data("A1", {}),
              (std::map<std::string, DataEntry>{{"Coins", coins}, {"Avatar", avatar}}));
    // A list gives just the named entries that exist; an unknown key is left out of the result and
    // is no error.
    EXPECT_EQ(s.data("A1", {"Coins", "Missing"}),
              (std::map<std::string, DataEntry>{{"Coins", coins}}));
    // One write sets and removes together.
    const DataEntry more{"900", 20, Permission::Public};
    // A key with an entry replaces the old one whole, time included, and a key with nullopt is
    // removed.
    ASSERT_EQ(s.writeData("A1", {{"Coins", more}, {"Avatar", std::nullopt}}), StoreError::None);
    EXPECT_EQ(s.data("A1", {}), (std::map<std::string, DataEntry>{{"Coins", more}}));
    // A write to an unknown account is reported, but a read gives an empty map, so a reader cannot
    // tell a missing account from one without data.
    EXPECT_EQ(s.writeData("nobody", {{"Coins", coins}}), StoreError::Missing);
    EXPECT_TRUE(s.data("nobody", {}).empty());
}

TYPED_TEST(StoreConformance, FriendListsBelongToTheirOwner) {
    auto& s = this->store;
    for (const auto* id : {"A", "B", "C"})
        ASSERT_EQ(s.createAccount(this->account(id)), StoreError::None);
    // C goes in before B, so that the expected list can tell the order of adding from an order by
    // id.
    EXPECT_EQ(s.addFriend("A", "C"), StoreError::None);
    EXPECT_EQ(s.addFriend("A", "B"), StoreError::None);
    EXPECT_EQ(s.addFriend("A", "C"), StoreError::None); // twice is once
    // Both ends must be accounts that exist, whichever of the two is missing.
    EXPECT_EQ(s.addFriend("A", "nobody"), StoreError::Missing);
    EXPECT_EQ(s.addFriend("nobody", "A"), StoreError::Missing);
    // C was added again after B and still comes first: a repeated add neither doubles the entry
    // nor moves it.
    EXPECT_EQ(s.friends("A"), (std::vector<std::string>{"C", "B"}));
    EXPECT_TRUE(s.friends("B").empty()); // one direction only
    s.removeFriend("A", "C");
    s.removeFriend("B", "A"); // not there: nothing happens
    EXPECT_EQ(s.friends("A"), (std::vector<std::string>{"B"}));
}

TYPED_TEST(StoreConformance, TicketsHoldUntilTheyExpireAndRecoveryTokensOnce) {
    auto& s = this->store;
    // No account is created in this test; a store has to take tickets and tokens for an id it does
    // not know.
    s.putTicket({"ticket-hash", "A1", 100});
    struct Case {
        UnixSeconds now = 0;
        std::optional<std::string> account;
    };
    // The expiry is exclusive: a ticket with expiry 100 still answers at 99 and no longer at 100.
    // Asking several times also shows that a lookup, unlike taking a recovery token, does not use
    // it up.
    for (const auto& c : std::vector<Case>{{50, "A1"}, {99, "A1"}, {100, std::nullopt}})
        EXPECT_EQ(s.ticketAccount("ticket-hash", c.now), c.account) << c.now;
    EXPECT_EQ(s.ticketAccount("other-hash", 50), std::nullopt);

    s.putRecoveryToken({"token-hash", "A1", 100});
    EXPECT_EQ(s.takeRecoveryToken("token-hash", 50), "A1");
    EXPECT_EQ(s.takeRecoveryToken("token-hash", 50), std::nullopt); // used up
    s.putRecoveryToken({"late-hash", "A1", 100});
    EXPECT_EQ(s.takeRecoveryToken("late-hash", 100), std::nullopt); // expired, and gone
    // The hash may be used for a new token with its own expiry. 150 lies after the old 100 and
    // before the new 200, so an answer can only come from the new one.
    s.putRecoveryToken({"late-hash", "A1", 200});
    EXPECT_EQ(s.takeRecoveryToken("late-hash", 150), "A1");

    s.putTicket({"fresh", "B2", 300});
    s.putTicket({"gone", "B2", 200});
    s.putRecoveryToken({"kept", "B2", 300});
    // The purge has the same boundary as the lookups: what expires at exactly 200 goes, and what
    // expires at 300 stays.
    s.purgeExpired(200);
    EXPECT_EQ(s.ticketAccount("fresh", 200), "B2");
    EXPECT_EQ(s.takeRecoveryToken("kept", 200), "B2");
    // The purge took the expired ticket away: even asked about earlier, it is gone.
    EXPECT_EQ(s.ticketAccount("gone", 150), std::nullopt);
}

TYPED_TEST(StoreConformance, RevokingEndsEverySessionOfOneAccountOnly) {
    auto& s = this->store;
    s.putTicket({"phone", "A1", 100});
    s.putTicket({"tablet", "A1", 100});
    s.putTicket({"other", "B2", 100});
    s.revokeTickets("A1");
    // Revoking for an account without tickets does nothing and is no error.
    s.revokeTickets("nobody");
    struct Case {
        const char* ticket = nullptr;
        std::optional<std::string> account;
    };
    // At 50 all three tickets are well before their expiry of 100, so a missing one can only have
    // gone by the revocation.
    for (const auto& c :
         std::vector<Case>{{"phone", std::nullopt}, {"tablet", std::nullopt}, {"other", "B2"}})
        EXPECT_EQ(s.ticketAccount(c.ticket, 50), c.account) << c.ticket;
    // A new login after the revocation works again.
    s.putTicket({"phone-again", "A1", 100});
    EXPECT_EQ(s.ticketAccount("phone-again", 50), "A1");
}

TYPED_TEST(StoreConformance, ValuesComeBackByteForByte) {
    auto& s = this->store;
    auto a = this->account("A1");
    // Multi-byte characters, both kinds of quotes, a comment mark and a semicolon: a store that
    // pasted values into its SQL text would fail or change them.
    a.displayName = "Zoë 🎲 'quote\" -- ; DROP";
    a.email = "o'brien@example.org";
    ASSERT_EQ(s.createAccount(a), StoreError::None);
    EXPECT_EQ(s.accountByEmail("o'brien@example.org"), a);
    // The empty value must stay an entry and not turn into a missing one. The value with a zero
    // byte needs its length of 3 given, because a string made from the plain literal would end
    // after the first letter.
    const DataChanges changes = {
        {"empty", DataEntry{"", 1, Permission::Public}},
        {"nul inside", DataEntry{std::string("a\0b", 3), 2, Permission::Private}},
        {"json", DataEntry{R"({"k":[1,2,"x"]})", 3, Permission::Public}},
        {"key with 'quote'", DataEntry{"v", 4, Permission::Public}},
    };
    ASSERT_EQ(s.writeData("A1", changes), StoreError::None);
    std::map<std::string, DataEntry> expected;
    // Each change above holds an entry, so it can be dereferenced; a removal in the list would be
    // an empty optional.
    for (const auto& [key, entry] : changes)
        expected.emplace(key, *entry);
    EXPECT_EQ(s.data("A1", {}), expected);
}

TYPED_TEST(StoreConformance, AnEventBatchIsKeptOncePerDeviceAndBatchId) {
    auto& s = this->store;
    const EventBatch first{
        "device-a", "batch-1", "A1",
        "digest-1", 100,       {{"Started 2 Player Match", "{}", 5}, {"b", R"({"k":1})", 6}}};
    EventBatch sameIdOtherDevice = first;
    sameIdOtherDevice.deviceId = "device-b";
    sameIdOtherDevice.accountId = std::nullopt;
    // Device, batch id and digest stay those of `first`, so this counts as a repeat although
    // account and receipt time differ.
    EventBatch resend = first;
    resend.accountId = std::nullopt; // a resend after the session ended
    resend.receivedAt = 200;
    // Another digest under a device and batch id already in use means other content, which is a
    // conflict and not a repeat.
    EventBatch reused = first;
    reused.digest = "digest-2";
    reused.events = {{"other", "{}", 7}};
    // Keeps digest-1 under a new batch id: an equal digest alone does not make a batch a repeat.
    EventBatch second = first;
    second.batchId = "batch-2";
    second.events = {{"c", "{}", 8}};

    struct Put {
        const char* what;
        const EventBatch& batch;
        BatchPut expected;
    };
    // The order matters: `first` must be stored before a resend or a reused id can be recognised
    // as such.
    for (const auto& put :
         std::vector<Put>{{"new", first, BatchPut::Stored},
                          {"same id, other device", sameIdOtherDevice, BatchPut::Stored},
                          {"resend", resend, BatchPut::Repeated},
                          {"id reused", reused, BatchPut::Conflict},
                          {"next batch", second, BatchPut::Stored}})
        EXPECT_EQ(s.putEventBatch(put.batch), put.expected) << put.what;
    // The first copy stays as it was; the device's batches come back in the order they came.
    EXPECT_EQ(s.eventBatches("device-a"), (std::vector<EventBatch>{first, second}));
    // Its batch id equals that of device-a, yet it is kept separately, with no account.
    EXPECT_EQ(s.eventBatches("device-b"), std::vector<EventBatch>{sameIdOtherDevice});
    EXPECT_TRUE(s.eventBatches("device-c").empty());
}

TYPED_TEST(StoreConformance, OldBatchesGoOldestFirstAcrossDevicesUpToTheLimit) {
    auto& s = this->store;
    // Each id carries its receipt time, so the expected lists below show the ages directly.
    const auto batch = [](const char* device, const char* id, UnixSeconds at) {
        return EventBatch{device,          id, std::nullopt, std::string("digest-") + id, at,
                          {{"e", "{}", 1}}};
    };
    // Received out of their order of age, on two devices.
    for (const auto& b : {batch("device-a", "a-300", 300), batch("device-b", "b-100", 100),
                          batch("device-a", "a-200", 200), batch("device-b", "b-400", 400)})
        ASSERT_EQ(s.putEventBatch(b), BatchPut::Stored);
    // Lists what is left, device-a before device-b and in order of arrival within a device. That
    // puts a-300 before a-200, although it is the younger one.
    const auto ids = [&] {
        std::vector<std::string> kept;
        for (const char* device : {"device-a", "device-b"})
            for (const auto& b : s.eventBatches(device))
                kept.push_back(b.batchId);
        return kept;
    };
    struct Sweep {
        // Exclusive: b-100 was received at exactly 100 and survives a cutoff of 100.
        UnixSeconds cutoff = 0;
        std::size_t limit = 0;
        std::size_t deleted = 0;
        std::vector<std::string> kept;
    };
    // The sweeps run one after another on the same store. At cutoff 350 the batches from 100, 200
    // and 300 qualify; a limit of 2 takes b-100 and a-200, from different devices, and the next
    // sweep finds only a-300 and returns 1. b-400 stays until the cutoff of 1000.
    const Sweep sweeps[] = {
        {100, 10, 0, {"a-300", "a-200", "b-100", "b-400"}}, // nothing is older than 100
        {350, 2, 2, {"a-300", "b-400"}},                    // the two oldest of three
        {350, 2, 1, {"b-400"}},
        {1000, 0, 0, {"b-400"}}, // a load of nothing deletes nothing
        {1000, 5, 1, {}},
    };
    for (const auto& sweep : sweeps) {
        // The result counts what was really deleted, so a number below the limit tells the caller
        // that nothing older than the cutoff is left.
        EXPECT_EQ(s.deleteEventBatchesBefore(sweep.cutoff, sweep.limit), sweep.deleted)
            << sweep.cutoff << "/" << sweep.limit;
        EXPECT_EQ(ids(), sweep.kept) << sweep.cutoff << "/" << sweep.limit;
    }
    // A batch id of a swept batch is free again.
    EXPECT_EQ(s.putEventBatch(batch("device-b", "b-100", 2000)), BatchPut::Stored);
}

} // namespace
} // namespace server::storage
