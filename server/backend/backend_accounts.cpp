// The account operations of the backend: logins of every kind, registration, the social link,
// the display name and the multiplayer token.
#include "server/backend/backend_service.h"

#include "server/core/log.h"

namespace server::backend {

using nlohmann::json;
using protocol::BackendError;
using storage::Account;
using storage::BatchStore;
using storage::StoreError;

namespace {

/// The provider name of the social sandbox's identities in the store.
constexpr std::string_view kSocialProvider = "facebook";

BackendFailure failure(BackendError error, std::string message) {
    return BackendFailure{error, std::move(message)};
}

/// Adds `account` under a fresh random id; ids are drawn again on the rare clash.
StoreError createWithFreshId(BatchStore& store, Account& account) {
    // account is changed in place, so the caller can read the chosen id afterwards. Only a clash
    // of ids leads to another draw; the store's own answer to createAccount is returned as it is,
    // since a new id would not cure another conflict. Eight clashes in a row give Conflict.
    for (int attempt = 0; attempt < 8; ++attempt) {
        account.id = newAccountId();
        if (store.accountById(account.id))
            continue;
        return store.createAccount(account);
    }
    return StoreError::Conflict;
}

std::optional<BackendFailure> passwordProblem(const std::string& password,
                                              const BackendLimits& limits) {
    // The minimum is measured in characters and the maximum in bytes, so a few long characters do
    // not pass as many. emailLogin applies the same maximum.
    if (characterCount(password) < limits.minPasswordChars ||
        password.size() > limits.maxPasswordBytes)
        return failure(BackendError::InvalidPassword, "a password has at least " +
                                                          std::to_string(limits.minPasswordChars) +
                                                          " characters");
    return std::nullopt;
}

} // namespace

// The custom id is looked up and stored only as its hash. The store work finds or creates the
// account and opens the session; the callback then counts the login and replies.
void BackendService::customIdLogin(const CustomIdLogin& call, Reply reply) {
    if (call.customId.empty() || call.customId.size() > options_.limits.maxCustomIdBytes)
        return reply(failure(BackendError::InvalidRequest, "CustomId must be 1 to 100 bytes"));
    // The hash and the time are taken before the work is handed over. The work holds these copies
    // and not call, a reference that may be gone when it runs.
    auto work = [this, hash = hasher_.hash(call.customId).hex(), create = call.createAccount,
                 now = nowUnix()](BatchStore& store) -> Outcome {
        // Filled in even when the account exists; loginOrCreate then drops it unused.
        Account fresh;
        fresh.customIdHash = hash;
        return loginOrCreate(
            store, store.accountByCustomId(hash), create, std::move(fresh),
            failure(BackendError::AccountNotFound, "no account has that custom id"), now);
    };
    inStore(std::move(work), [this, reply = std::move(reply)](Outcome outcome) {
        // Must come before the reply, which moves the outcome away.
        countLogin(outcome, "custom_id");
        reply(std::move(outcome));
    });
}

// Runs in three stages: the store finds the account, the pool checks the password, and the store
// opens the session. Password hashing is slow by design, so it is kept out of the store's work.
// Each stage captures copies, because call and reply are references that may not outlive this
// function.
void BackendService::emailLogin(const EmailLogin& call, const Reply& reply) {
    // An unknown address, an account without a password and a wrong password all end here with one
    // message, so the answer does not tell which addresses have accounts.
    const auto refused = [this, reply] {
        metrics_.failedLogins.fetch_add(1, std::memory_order_relaxed);
        reply(failure(BackendError::InvalidEmailOrPassword, "wrong e-mail address or password"));
    };
    // This error can be told apart because it depends on the text alone, not on any account. It
    // does not count as a failed login.
    if (!isValidEmail(call.email))
        return reply(failure(BackendError::InvalidEmailAddress, "not an e-mail address"));
    // Registration refuses passwords over this limit, so a longer one cannot match a password set
    // there, and it is turned away before any hashing.
    if (call.password.size() > options_.limits.maxPasswordBytes)
        return refused();
    inStore(
        [email = normalisedEmail(call.email)](BatchStore& store) -> Outcome {
            const auto account = store.accountByEmail(email);
            // Accounts made through a custom id or a social identity have no password hash and are
            // treated like an unknown address. Null is a normal result meaning nobody was found; a
            // BackendFailure in the next callback means the store work itself failed.
            if (!account || account->passwordHash.empty())
                return json(nullptr);
            return json{{"id", account->id}, {"hash", account->passwordHash}};
        },
        [this, password = call.password, refused, reply](Outcome found) {
            if (std::holds_alternative<BackendFailure>(found))
                return reply(std::move(found));
            const auto account = std::get<json>(found);
            // An unknown address costs a hash too, so the answer's time tells nothing.
            const auto stored =
                account.is_null() ? std::string() : account.at("hash").get<std::string>();
            // The pool's answer has three meanings: empty is a refusal, the stored hash is a plain
            // success, and another hash is a success whose new hash is still to be saved. If
            // rehashing fails, value_or falls back to the stored hash, so the login goes on.
            pool_->submitPosted(
                [this, stored, password]() -> std::optional<std::string> {
                    if (stored.empty()) {
                        (void)passwords_.hash(password);
                        return std::optional<std::string>();
                    }
                    if (!passwords_.verify(stored, password))
                        return std::optional<std::string>();
                    // Raised settings: the old hash is replaced while the password is at hand.
                    if (passwords_.needsRehash(stored))
                        return passwords_.hash(password).value_or(stored);
                    return stored;
                },
                context_.post,
                [this, account, stored, refused,
                 reply](WorkAnswer<std::optional<std::string>> answer) {
                    // The pool gave no verdict on the password, so the caller is told to try again
                    // and failedLogins stays as it is.
                    if (std::holds_alternative<WorkFailure>(answer))
                        return reply(failure(BackendError::ServiceUnavailable, "busy; try again"));
                    const auto& hash = std::get<std::optional<std::string>>(answer);
                    if (!hash)
                        return refused();
                    const auto id = account.at("id").get<std::string>();
                    inStore(
                        [this, id, stored, hash = *hash,
                         now = nowUnix()](BatchStore& store) -> Outcome {
                            if (hash != stored) {
                                // Read again because the account may have changed while the pool
                                // was hashing. Writing back the record from the first stage would
                                // undo such changes.
                                auto current = store.accountById(id);
                                // Only when nobody changed the password meanwhile.
                                if (current && current->passwordHash == stored) {
                                    current->passwordHash = hash;
                                    // The login does not depend on this write. If it is refused,
                                    // the old hash still matches and a later login comes to the
                                    // rehash again.
                                    store.updateAccount(*current);
                                }
                            }
                            auto result = openSession(store, id, now);
                            // This way of logging in creates no account. The field gives the
                            // result the same shape as one from loginOrCreate.
                            result["NewlyCreated"] = false;
                            return result;
                        },
                        [this, id, reply](Outcome outcome) {
                            if (std::holds_alternative<json>(outcome)) {
                                metrics_.logins.fetch_add(1, std::memory_order_relaxed);
                                log::debug("login", {{"account", id}, {"way", "email"}});
                            }
                            reply(std::move(outcome));
                        });
                });
        });
}

// The checks that need only the request come first, then the hash on the pool, then one piece of
// store work that creates the account and opens its session. No password hash is spent on a
// request with a malformed address, password or name.
void BackendService::registration(const Registration& call, const Reply& reply) {
    if (!isValidEmail(call.email))
        return reply(failure(BackendError::InvalidEmailAddress, "not an e-mail address"));
    if (auto problem = passwordProblem(call.password, options_.limits))
        return reply(std::move(*problem));
    // The name is optional: an absent one is stored as empty text, but one that is sent empty is
    // refused.
    if (call.displayName &&
        (call.displayName->empty() || !isPrintableText(*call.displayName) ||
         characterCount(*call.displayName) > options_.limits.maxDisplayNameChars))
        return reply(
            failure(BackendError::InvalidDisplayName, "a display name has 1 to 25 characters"));
    pool_->submitPosted(
        [this, password = call.password] { return passwords_.hash(password); }, context_.post,
        [this, email = normalisedEmail(call.email), name = call.displayName.value_or(""),
         reply](WorkAnswer<std::optional<std::string>> answer) {
            // Two layers can fail: the variant when the pool did not do the work, the optional
            // when hashing gave nothing. Both lead to the same answer.
            const auto* hash = std::get_if<std::optional<std::string>>(&answer);
            if (!hash || !*hash)
                return reply(failure(BackendError::ServiceUnavailable, "busy; try again"));
            inStore(
                [this, email, name, hash = **hash, now = nowUnix()](BatchStore& store) -> Outcome {
                    // The address is looked up in the work that creates the account, not before
                    // the hashing, since another registration could take it in between.
                    if (store.accountByEmail(email))
                        return failure(BackendError::EmailAddressNotAvailable,
                                       "an account has that e-mail address already");
                    Account account;
                    account.email = email;
                    account.passwordHash = hash;
                    account.displayName = name;
                    account.createdAt = now;
                    // On success account.id holds the id drawn by createWithFreshId, which
                    // openSession needs below.
                    if (createWithFreshId(store, account) != StoreError::None)
                        return failure(BackendError::EmailAddressNotAvailable,
                                       "an account has that e-mail address already");
                    return openSession(store, account.id, now);
                },
                [this, reply](Outcome outcome) {
                    // Counted here and not through countLogin, which reads NewlyCreated, a field
                    // this path does not set. A registration therefore raises registrations but
                    // not logins.
                    if (const auto* result = std::get_if<json>(&outcome)) {
                        metrics_.registrations.fetch_add(1, std::memory_order_relaxed);
                        log::info("registered",
                                  {{"account", result->at("PlayFabId").get<std::string>()}});
                    }
                    reply(std::move(outcome));
                });
        });
}

// The access token is resolved to an identity before the store is involved, so a bad token costs
// no store work. From there the path is that of customIdLogin, with the social identity as the
// key.
void BackendService::socialLogin(const SocialLogin& call, const Reply& reply) {
    auto identity = socialIdentity(call.accessToken);
    if (auto* problem = std::get_if<BackendFailure>(&identity)) {
        // Counted on the spot, because countLogin passes over failures.
        metrics_.failedLogins.fetch_add(1, std::memory_order_relaxed);
        return reply(std::move(*problem));
    }
    const storage::SocialId social{std::string(kSocialProvider), std::get<std::string>(identity)};
    inStore(
        [this, social, create = call.createAccount, now = nowUnix()](BatchStore& store) -> Outcome {
            Account fresh;
            // The link is all that is set here; loginOrCreate adds the creation time and the id.
            fresh.socialIds = {social};
            return loginOrCreate(store, store.accountBySocialId(social), create, std::move(fresh),
                                 failure(BackendError::AccountNotLinked,
                                         "no account is linked to that social identity"),
                                 now);
        },
        [this, reply](Outcome outcome) {
            countLogin(outcome, "social");
            reply(std::move(outcome));
        });
}

// Shared end of the custom id and social logins. It runs inside the caller's store work, so the
// lookup behind found, the creation and the new session belong to one piece of work. missing is
// the caller's own error, returned when nothing was found and create is false.
BackendService::Outcome BackendService::loginOrCreate(BatchStore& store,
                                                      std::optional<Account> found, bool create,
                                                      Account fresh, BackendFailure missing,
                                                      int64_t now) {
    // Noted before found is filled in below; after that, new and old accounts look alike.
    const bool created = !found;
    if (!found) {
        if (!create)
            return missing;
        fresh.createdAt = now;
        if (createWithFreshId(store, fresh) != StoreError::None)
            return failure(BackendError::InternalError, "the account could not be made");
        // From here both cases go on with found, so the session is opened in one place.
        found = std::move(fresh);
    }
    auto result = openSession(store, found->id, now);
    result["NewlyCreated"] = created;
    return result;
}

// Expects a success to carry NewlyCreated and PlayFabId, since at() throws on a missing key. A
// first login that creates its account adds 1 to logins and 1 to registrations; a later one adds 1
// to logins only. Failures are not counted here.
void BackendService::countLogin(const Outcome& outcome, std::string_view way) {
    const auto* result = std::get_if<json>(&outcome);
    if (!result)
        return;
    metrics_.logins.fetch_add(1, std::memory_order_relaxed);
    if (result->at("NewlyCreated").get<bool>())
        metrics_.registrations.fetch_add(1, std::memory_order_relaxed);
    log::debug("login", {{"account", result->at("PlayFabId").get<std::string>()},
                         {"way", std::string(way)}});
}

// Links a social identity to the account behind the ticket. The account id comes from asAccount
// and not from the request, so a caller cannot name another account.
void BackendService::socialLink(const SocialLink& call, const std::string& ticket, Reply reply) {
    auto identity = socialIdentity(call.accessToken);
    if (auto* problem = std::get_if<BackendFailure>(&identity))
        return reply(std::move(*problem));
    const storage::SocialId social{std::string(kSocialProvider), std::get<std::string>(identity)};
    asAccount(
        ticket,
        [social, force = call.forceLink](BatchStore& store, const std::string& id) -> Outcome {
            auto holder = store.accountBySocialId(social);
            // Linking an identity the account already holds succeeds without a write, so a
            // repeated call changes nothing.
            if (holder && holder->id == id)
                return json::object();
            if (holder) {
                if (!force)
                    return failure(BackendError::LinkedAccountTaken,
                                   "another account holds that social identity");
                // The identity leaves its old holder before the caller gets it, because two
                // accounts may not hold it at once. Without force the work has returned above and
                // the holder keeps it.
                std::erase(holder->socialIds, social);
                if (store.updateAccount(*holder) != StoreError::None)
                    return failure(BackendError::InternalError, "the link could not be moved");
            }
            // Read after the holder's update and written back whole below, so fields other than
            // socialIds keep their values.
            auto account = store.accountById(id);
            if (!account)
                return failure(BackendError::AccountNotFound, "the account is gone");
            // One identity per network: a new link replaces the account's old one.
            std::erase_if(account->socialIds, [&](const storage::SocialId& s) {
                // Compares the provider only: an account with identity A that links B of the same
                // provider ends with B alone, while identities of other providers stay.
                return s.provider == social.provider;
            });
            account->socialIds.push_back(social);
            if (store.updateAccount(*account) != StoreError::None)
                return failure(BackendError::LinkedAccountTaken,
                               "another account holds that social identity");
            return json::object();
        },
        std::move(reply));
}

void BackendService::displayName(const DisplayNameChange& call, const std::string& ticket,
                                 Reply reply) {
    // The same bounds as in registration, but here the name is required. They are tested before
    // the ticket, so a bad name gets this error whatever the ticket is.
    if (call.displayName.empty() || !isPrintableText(call.displayName) ||
        characterCount(call.displayName) > options_.limits.maxDisplayNameChars)
        return reply(
            failure(BackendError::InvalidDisplayName, "a display name has 1 to 25 characters"));
    asAccount(
        ticket,
        [name = call.displayName](BatchStore& store, const std::string& id) -> Outcome {
            // The whole record is read, changed in one field and written back within one piece of
            // work, since updateAccount takes a full account.
            auto account = store.accountById(id);
            if (!account)
                return failure(BackendError::AccountNotFound, "the account is gone");
            account->displayName = name;
            if (store.updateAccount(*account) != StoreError::None)
                return failure(BackendError::InternalError, "the name could not be changed");
            return json{{"DisplayName", name}};
        },
        std::move(reply));
}

// Issues a signed token for the ticket's account. The work leaves its store parameter unused and
// writes nothing; it goes through asAccount to learn whose ticket it is.
void BackendService::multiplayerToken(const std::string& ticket, Reply reply) {
    // The session id is derived from the ticket's hash, so the token can name its session without
    // carrying the ticket.
    const auto hash = hasher_.hash(ticket).hex();
    asAccount(
        ticket,
        [this, session = sessionIdOf(hash), now = nowUnix()](BatchStore&,
                                                             const std::string& id) -> Outcome {
            TokenClaims claims;
            claims.user = id;
            claims.purpose = std::string(kMultiplayerPurpose);
            // A session that outlived a revocation is new: within the revocation's second its
            // tokens say the next one, so the hello does not take them for the old sessions'.
            claims.issuedUnix = std::max(now, context_.revocations->revokedUpTo(id) + 1);
            // Counted from the issue time and not from now, so a token whose issue time was moved
            // forward keeps its full lifetime.
            claims.expiresUnix = claims.issuedUnix + options_.multiplayerTokenSeconds;
            claims.session = session;
            return json{
                {"PhotonCustomAuthenticationToken", signSessionToken(*context_.key, claims)}};
        },
        std::move(reply));
}

} // namespace server::backend
