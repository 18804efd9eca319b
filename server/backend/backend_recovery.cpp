// Account recovery: a mail with a single-use link (an hour), and the page of that link, which
// sets the new password and ends every session of the account.
#include "server/backend/backend_service.h"

#include "server/backend/recovery_page.h"
#include "server/core/log.h"
#include "server/social/url_form.h"

namespace server::backend {

using nlohmann::json;
using protocol::BackendError;
using storage::BatchStore;

namespace {

/// What the game shows for any failure of the recovery mail, and so what it is told.
constexpr std::string_view kUnknownAddress = "Account with specified email doesn't exist";

/// True for a Host header naming this machine ("localhost:8080", "127.0.0.1", "[::1]:80").
bool isLoopbackHost(std::string_view host) {
    // An IPv6 address contains colons itself, so it is compared before the cut at the first colon.
    // After the bracket only the end or a port may follow: "[::1]x" is refused.
    if (host.starts_with("[::1]"))
        return host.size() == 5 || host[5] == ':';
    // Without a colon find gives npos and substr keeps the whole text. An empty header leaves an
    // empty name, which matches nothing.
    const auto name = host.substr(0, host.find(':'));
    return name == "localhost" || name.starts_with("127.");
}

} // namespace

// The reply waits for the mail: a store job records the token, a pool job sends the link, and only
// then does the caller get an answer. A failure at any step ends the chain with its own error.
void BackendService::recoveryMail(const RecoveryMailRequest& call, const HttpRequest& request,
                                  const Reply& reply) {
    // The message is the same as for an unknown account; only the error code differs.
    if (!isValidEmail(call.email))
        return reply(
            BackendFailure{BackendError::InvalidEmailAddress, std::string(kUnknownAddress)});
    // The link must point at this server: a Host header from the request would let anyone
    // have a victim's token mailed to an address of their own choosing.
    std::string base = options_.publicUrl;
    // A configured public address wins, and the Host header is read only without one.
    if (base.empty()) {
        const auto host = std::string(request.header("Host"));
        if (!isLoopbackHost(host))
            return reply(BackendFailure{BackendError::ServiceUnavailable,
                                        "recovery mails need the server's public address"});
        base = "http://" + host;
    }
    // The clear token goes only into the mailed link, while the store gets its hash. The page
    // hashes the posted token with the same hasher to find the entry again.
    auto token = newSecret();
    // The time is taken here, not when the job runs, and the expiry is counted from it: a request
    // at 1000 with a lifetime of 3600 expires at 4600.
    inStore(
        [hash = hasher_.hash(token).hex(), email = normalisedEmail(call.email), now = nowUnix(),
         lifetime = options_.recoverySeconds](BatchStore& store) -> Outcome {
            const auto account = store.accountByEmail(email);
            if (!account)
                return BackendFailure{BackendError::AccountNotFound, std::string(kUnknownAddress)};
            // Stored before the mail goes out, so a link that arrives finds its entry.
            store.putRecoveryToken({hash, account->id, now + lifetime});
            // The mail goes to the address stored with the account, not to the text as typed in
            // the request.
            return json{{"id", account->id}, {"email", *account->email}};
        },
        [this, reply, link = base + "/recover?token=" + token](Outcome outcome) {
            const auto* found = std::get_if<json>(&outcome);
            if (!found)
                return reply(std::move(outcome));
            const auto id = found->at("id").get<std::string>();
            Mail mail{options_.mailFrom, "Marbolt", found->at("email").get<std::string>(),
                      "Your Marbolt password",
                      "Someone asked to set a new password for your Marbolt account.\n\n"
                      "To choose a new password, open this link within an hour:\n" +
                          link +
                          "\n\nThe link works once. If you did not ask, ignore this mail: "
                          "your password stays as it is.\n"};
            // Sending runs on the pool so that a slow mail server does not hold up the strand; the
            // answer comes back through context_.post.
            pool_->submitPosted([this, mail] { return mail_->send(mail); }, context_.post,
                                [id, reply](WorkAnswer<std::optional<MailFailure>> answer) {
                                    const auto* sent =
                                        std::get_if<std::optional<MailFailure>>(&answer);
                                    // Two layers can fail: a null pointer means the job gave no
                                    // value, a filled optional means the mailer reported a
                                    // failure. An empty optional is the success.
                                    if (!sent || *sent) {
                                        // The log names the account id and leaves out both the
                                        // address and the link.
                                        log::warn("recovery_mail_failed", {{"account", id}});
                                        return reply(BackendFailure{BackendError::InternalError,
                                                                    "the mail could not be sent"});
                                    }
                                    log::info("recovery_mail_sent", {{"account", id}});
                                    reply(json::object());
                                });
        });
}

// GET only shows the form and does not touch the store, so opening the link does not use it up.
// The token is spent by a POST that has passed every check on the form and has its new password
// hashed.
void BackendService::recoveryPage(const HttpRequest& request, const HttpResponder& respond) {
    if (request.path() != "/recover")
        return respond(recoveryMessage(404, "Not found", "There is no such page."));
    if (request.method == "GET") {
        // Only the length is tested here, which catches a link cut short; whether the token is
        // known or expired shows after the POST.
        const auto token = social::UrlForm::ofTarget(request.target).get("token").value_or("");
        if (token.size() != kSecretTextLength)
            return respond(recoveryMessage(400, "Link not valid",
                                           "This link is not complete. Ask the game for a new "
                                           "mail."));
        return respond(recoveryForm(token, ""));
    }
    if (request.method != "POST")
        return respond(recoveryMessage(405, "Not allowed", "Open the link from the mail."));
    // Taken before the body is parsed and the password hashed, so an address over its budget
    // causes none of that work.
    if (!addressBudget_.take(request.peerAddress, context_.clock.now()))
        return respond(recoveryMessage(429, "Too many attempts", "Wait a minute and try again."));
    const auto form = social::UrlForm::parse(request.body);
    const auto token = form.get("token").value_or("");
    const auto password = form.get("password").value_or("");
    // Tested again because a POST need not come from the form shown by GET.
    if (token.size() != kSecretTextLength)
        return respond(recoveryMessage(400, "Link not valid", "Ask the game for a new mail."));
    // Missing fields count as empty. If both are missing they are equal here, and the length test
    // below decides. The form comes back with the same token, so the player can correct the entry.
    if (password != form.get("again").value_or(""))
        return respond(recoveryForm(token, "The two passwords differ."));
    // The minimum counts characters and the maximum counts bytes: eight letters of two bytes each
    // are 8 for the first and 16 for the second.
    if (characterCount(password) < options_.limits.minPasswordChars ||
        password.size() > options_.limits.maxPasswordBytes)
        return respond(recoveryForm(token, "A password has at least " +
                                               std::to_string(options_.limits.minPasswordChars) +
                                               " characters."));
    // Hashing a password is slow by design, so it runs on the pool. The token stays untouched
    // until the hash is there, which is why the link still works after the "Busy" answer.
    pool_->submitPosted(
        [this, password] { return passwords_.hash(password); }, context_.post,
        [this, respond,
         hash = hasher_.hash(token).hex()](WorkAnswer<std::optional<std::string>> answer) {
            const auto* hashed = std::get_if<std::optional<std::string>>(&answer);
            // Here the empty optional is the failure, the reverse of the mail job's answer.
            if (!hashed || !*hashed)
                return respond(recoveryMessage(503, "Busy", "Try again in a moment."));
            // The token is used up, the password set and the sessions ended in one job.
            inStore(
                [this, hash, password = **hashed, now = nowUnix()](BatchStore& store) -> Outcome {
                    // An unknown, used or expired token and an account that is gone all lead to
                    // the same answer.
                    const auto id = store.takeRecoveryToken(hash, now);
                    auto account = id ? store.accountById(*id) : std::nullopt;
                    if (!account)
                        return BackendFailure{BackendError::InvalidRecoveryToken,
                                              "used or expired"};
                    account->passwordHash = password;
                    if (store.updateAccount(*account) != storage::StoreError::None)
                        return BackendFailure{BackendError::InternalError, "not changed"};
                    // Runs only once the new password is stored, so a failed update leaves the
                    // sessions as they were.
                    endSessions(store, account->id, now);
                    return json{{"id", account->id}};
                },
                [respond](Outcome outcome) {
                    // The id travels in the result only for the log; the page does not show it.
                    if (const auto* done = std::get_if<json>(&outcome)) {
                        log::info("password_recovered",
                                  {{"account", done->at("id").get<std::string>()}});
                        return respond(recoveryMessage(200, "Password changed",
                                                       "Your new password is set. Sign in "
                                                       "with it in the game."));
                    }
                    const auto& failure = std::get<BackendFailure>(outcome);
                    // Only this error tells the player to ask for a new mail; other failures get
                    // the general page.
                    if (failure.error == BackendError::InvalidRecoveryToken)
                        return respond(recoveryMessage(400, "Link not valid",
                                                       "This link was used already or has "
                                                       "expired. Ask the game for a new mail."));
                    respond(recoveryMessage(500, "Not changed", "Something failed; try again."));
                });
        });
}

} // namespace server::backend
