// Profile data: a flat key -> text map per account. Anyone signed in reads another account's
// Public keys; only the ticket's own account is ever written.
#include "server/backend/backend_service.h"

#include <ctime>

namespace server::backend {

using nlohmann::json;
using protocol::BackendError;
using storage::BatchStore;
using storage::DataEntry;
using storage::Permission;

namespace {

/// UTC "YYYY-MM-DDTHH:MM:SSZ".
std::string isoTime(int64_t unixSeconds) {
    // Seconds count from the Unix epoch, so 0 becomes "1970-01-01T00:00:00Z".
    const auto seconds = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    // gmtime_r fills the caller's own struct, where gmtime would share one static buffer between
    // threads.
    gmtime_r(&seconds, &utc);
    // A four-digit year needs 20 characters and the terminator, 21 bytes in all.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The limit counts bytes, not characters, and is inclusive: with 64, a key of 64 bytes passes and
// one of 65 fails.
bool isValidKey(const std::string& key, std::size_t maxBytes) {
    return !key.empty() && key.size() <= maxBytes && isPrintableText(key);
}

} // namespace

void BackendService::readData(const DataRead& call, const std::string& ticket, Reply reply) {
    // Checked before the ticket is looked at, so an oversized request costs no store job. Repeated
    // keys count each time.
    if (call.keys.size() > options_.limits.maxKeysPerRequest)
        return reply(BackendFailure{BackendError::DataLimitExceeded, "too many keys"});
    asAccount(
        ticket,
        [call](BatchStore& store, const std::string& self) -> Outcome {
            // Naming one's own id is the same as naming none: both read the private keys as well.
            const auto owner = call.accountId.value_or(self);
            const bool own = owner == self;
            // An unknown account is an error, not an empty map.
            if (!own && !store.accountById(owner))
                return BackendFailure{BackendError::AccountNotFound, "no such account"};
            // Starts as an object so that a read that finds nothing answers {} and not null.
            json data = json::object();
            for (const auto& [key, entry] : store.data(owner, call.keys)) {
                // Another account's private keys are dropped without a hint; in the answer they
                // look the same as keys that do not exist.
                if (!own && entry.permission != Permission::Public)
                    continue;
                data[key] = {
                    {"Value", entry.value},
                    {"LastUpdated", isoTime(entry.updatedAt)},
                    {"Permission", entry.permission == Permission::Public ? "Public" : "Private"}};
            }
            return json{{"Data", std::move(data)}};
        },
        std::move(reply));
}

// A write is all or nothing: the first bad key or value refuses the whole call before the store is
// asked, and the total is checked inside the job that writes.
void BackendService::writeData(const DataWrite& call, const std::string& ticket, Reply reply) {
    const auto& limits = options_.limits;
    if (call.changes.size() > limits.maxKeysPerRequest)
        return reply(BackendFailure{BackendError::DataLimitExceeded,
                                    "at most " + std::to_string(limits.maxKeysPerRequest) +
                                        " keys per request"});
    storage::DataChanges changes;
    for (const auto& [key, value] : call.changes) {
        // Applies to removals too, as the key is checked before the value is looked at.
        if (!isValidKey(key, limits.maxKeyBytes))
            return reply(
                BackendFailure{BackendError::InvalidKey, "a key has 1 to 64 bytes of text"});
        if (value && value->size() > limits.maxValueBytes)
            return reply(BackendFailure{BackendError::DataLimitExceeded,
                                        "the value of " + key + " is too long"});
        // One permission covers every key set by the call. Rewriting a Public key in a call that
        // is not public makes it Private.
        if (value)
            changes[key] = DataEntry{*value, nowUnix(),
                                     call.isPublic ? Permission::Public : Permission::Private};
        else
            changes[key] = std::nullopt;
    }
    asAccount(
        ticket,
        [changes = std::move(changes), maxTotal = limits.maxAccountDataBytes](
            BatchStore& store, const std::string& self) -> Outcome {
            // The account's total after the change, keys and values together.
            std::size_t total = 0;
            // The empty key list reads all entries. Those named in the changes are skipped, since
            // their old size no longer counts. With hp=100 and xp=7 stored, setting hp to 99999
            // and removing xp gives 2 + 5 = 7 bytes.
            for (const auto& [key, entry] : store.data(self, {}))
                if (!changes.contains(key))
                    total += key.size() + entry.value.size();
            for (const auto& [key, entry] : changes)
                if (entry)
                    total += key.size() + entry->value.size();
            // A total equal to the limit still passes.
            if (total > maxTotal)
                return BackendFailure{BackendError::DataLimitExceeded,
                                      "the account's data would pass its limit"};
            if (store.writeData(self, changes) != storage::StoreError::None)
                return BackendFailure{BackendError::AccountNotFound, "the account is gone"};
            return json::object();
        },
        [this, reply = std::move(reply)](Outcome outcome) {
            // Counts successful calls, not keys. It has to look at the outcome before the move
            // below; relaxed order is enough for a counter that guards no other data.
            if (std::holds_alternative<json>(outcome))
                metrics_.dataWrites.fetch_add(1, std::memory_order_relaxed);
            reply(std::move(outcome));
        });
}

} // namespace server::backend
