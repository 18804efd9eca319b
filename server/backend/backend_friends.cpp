// Friends: the owner's own list, and with IncludeFacebookFriends the social sandbox's friends
// of the account's linked identity who have accounts too.
#include "server/backend/backend_service.h"

#include <set>

#include "server/social/social_service.h"

namespace server::backend {

using nlohmann::json;
using protocol::BackendError;
using storage::BatchStore;

namespace {

// Serves both to pick an identity out of an account's socialIds and to look an account up by
// identity, so both sides agree on the provider's name.
constexpr std::string_view kSocialProvider = "facebook";

/// One entry of Friends.
json friendEntry(const storage::Account& account) {
    // FacebookInfo is present only when the account has an identity of that provider; for others
    // the key is missing, not null.
    json entry = {{"FriendPlayFabId", account.id}, {"TitleDisplayName", account.displayName}};
    for (const auto& social : account.socialIds)
        if (social.provider == kSocialProvider)
            entry["FacebookInfo"] = {{"FacebookId", social.id}};
    return entry;
}

} // namespace

// Works in three steps: a store job reads the list and the caller's own identity, the continuation
// asks the social service for that identity's friends, and a second store job turns them into
// accounts and merges them. Without IncludeFacebookFriends it stops after the first step.
void BackendService::friendsList(const FriendsRead& call, const std::string& ticket, Reply reply) {
    asAccount(
        ticket,
        [](BatchStore& store, const std::string& self) -> Outcome {
            // An id whose account no longer resolves is left out, so the answer can be shorter
            // than the stored list.
            json friends = json::array();
            for (const auto& id : store.friends(self))
                if (const auto account = store.accountById(id))
                    friends.push_back(friendEntry(*account));
            // "self" and "social" ride along to the strand, which removes them before answering.
            json result = {{"Friends", std::move(friends)}, {"self", self}};
            // "social" is set only for a linked account; its absence later tells the continuation
            // that there is nobody to ask about.
            if (const auto account = store.accountById(self))
                for (const auto& social : account->socialIds)
                    if (social.provider == kSocialProvider)
                        result["social"] = social.id;
            return result;
        },
        [this, include = call.includeSocial, reply = std::move(reply)](Outcome outcome) {
            // A failure of the first job is handed on unchanged; only a json result goes further.
            auto* listed = std::get_if<json>(&outcome);
            if (!listed)
                return reply(std::move(outcome));
            auto result = std::move(*listed);
            const auto self = result["self"].get<std::string>();
            result.erase("self");
            // dynamic_cast of a null pointer gives null, so a missing lookup, a missing service
            // and one of another type all end in the same test below.
            auto* service = context_.service ? context_.service("social") : nullptr;
            auto* social = dynamic_cast<social::SocialService*>(service);
            // Any of the three missing is no error: the caller gets their own list alone, without
            // the helper key.
            if (!include || !result.contains("social") || !social) {
                result.erase("social");
                return reply(std::move(result));
            }
            // Back on the strand, where the sandbox lives; then once more to the store.
            std::vector<std::string> identities;
            // Only the id strings are kept, so the store job below needs nothing from the social
            // service.
            for (const auto& identity : social->friendsOf(result["social"].get<std::string>()))
                identities.push_back(identity.id);
            result.erase("social");
            // The job owns its copies of the list and the ids; it is mutable because it appends to
            // its copy of the result.
            inStore(
                [result, identities, self](BatchStore& store) mutable -> Outcome {
                    // Seeded with the caller and the friends already listed, so insert reports
                    // false for a repeat. With self A, friend B and identities that resolve to B,
                    // C, A and C, only C is appended, and once.
                    std::set<std::string> listed{self};
                    for (const auto& entry : result["Friends"])
                        listed.insert(entry["FriendPlayFabId"].get<std::string>());
                    for (const auto& id : identities) {
                        const auto account =
                            store.accountBySocialId({std::string(kSocialProvider), id});
                        // An identity without an account here is skipped silently.
                        if (account && listed.insert(account->id).second)
                            result["Friends"].push_back(friendEntry(*account));
                    }
                    return result;
                },
                reply);
        });
}

// The order of the checks decides the error: someone already on a full list gets
// UsersAlreadyFriends, not TooManyFriends. All checks and the write run in one store job.
void BackendService::addFriend(const FriendAdd& call, const std::string& ticket, Reply reply) {
    asAccount(
        ticket,
        [friendId = call.friendId,
         maxFriends = static_cast<std::size_t>(context_.config.limits.maxFriends)](
            BatchStore& store, const std::string& self) -> Outcome {
            if (friendId == self)
                return BackendFailure{BackendError::CannotBefriendSelf,
                                      "a player cannot befriend themselves"};
            const auto friends = store.friends(self);
            if (std::ranges::find(friends, friendId) != friends.end())
                return BackendFailure{BackendError::UsersAlreadyFriends, "already friends"};
            // The new friend would be one more, so equality refuses too: with a limit of 50, a
            // list of 49 takes one more and a list of 50 does not.
            if (friends.size() >= maxFriends)
                return BackendFailure{BackendError::TooManyFriends, "the friend list is full (" +
                                                                        std::to_string(maxFriends) +
                                                                        ")"};
            // The write is tried only if the account exists, as || stops at the first true side. A
            // store error in the write gets the same answer.
            if (!store.accountById(friendId) ||
                store.addFriend(self, friendId) != storage::StoreError::None)
                return BackendFailure{BackendError::AccountNotFound, "no such account"};
            return json{{"Created", true}};
        },
        std::move(reply));
}

// Removing someone who is not listed is an error, so a repeated removal answers FriendNotFound the
// second time.
void BackendService::removeFriend(const FriendRemove& call, const std::string& ticket,
                                  Reply reply) {
    asAccount(
        ticket,
        [friendId = call.friendId](BatchStore& store, const std::string& self) -> Outcome {
            // This look at the list alone decides the answer; nothing is read back from the
            // removal below.
            const auto friends = store.friends(self);
            if (std::ranges::find(friends, friendId) == friends.end())
                return BackendFailure{BackendError::FriendNotFound, "not on the friend list"};
            store.removeFriend(self, friendId);
            return json::object();
        },
        std::move(reply));
}

} // namespace server::backend
