/*
 * Turns sign-in, Graph reads, app requests and shares into HTTP calls, and their JSON answers into
 * result structs. Each call goes through send(), which files a handler in pending_ under a fresh
 * id and passes the call to the channel. service() later polls the channel and runs the handler of
 * each outcome, so results reach the caller only from service(), which has to be called regularly.
 * Sign-in takes two round trips with the presenter's dialog between them, and leaves its token in
 * token_, which later calls send as their bearer.
 */
#include "platform/net/http_social_client.h"

#include <cctype>
#include <utility>

#include <nlohmann/json.hpp>

namespace net {
namespace {

using nlohmann::json;

/// The text of an error answer: the sandbox's {"error":{"message"}} or
/// {"error","error_description"}, or the HTTP status.
std::string errorText(const HttpOutcome& outcome) {
    // A transport failure is named first, since then there is no server answer to read a message
    // from. Only None goes on to the body.
    switch (outcome.failure) {
    case HttpFailure::TimedOut:
        return "RequestTimedOut: the social network did not answer in time";
    case HttpFailure::ConnectionLost:
        return "ConnectionLost: the connection dropped before the answer";
    case HttpFailure::ConnectFailed:
        return "ConnectFailed: the social network could not be reached";
    case HttpFailure::None:
        break;
    }
    // With exceptions turned off, text that is not JSON gives a discarded value. That value is not
    // an object, so it falls through to the status text.
    const json body = json::parse(outcome.body, nullptr, false);
    if (body.is_object() && body.contains("error")) {
        const auto& error = body["error"];
        // The nested message wins, then error_description, then a plain string error. For
        // {"error":"x","error_description":"y"} the result is "y", because the description says
        // more than the code.
        if (error.is_object() && error.contains("message") && error["message"].is_string())
            return error["message"].get<std::string>();
        if (body.contains("error_description") && body["error_description"].is_string())
            return body["error_description"].get<std::string>();
        if (error.is_string())
            return error.get<std::string>();
    }
    // Also reached for a 200 whose body the caller could not use: a body that is not a JSON object
    // gives "HTTP 200".
    return "HTTP " + std::to_string(outcome.status);
}

// Only status 200 counts as success; another 2xx such as 204 is reported through errorText() like
// an error.
bool answered(const HttpOutcome& outcome) {
    return outcome.failure == HttpFailure::None && outcome.status == 200;
}

// {"a","b"} becomes "a,b" and an empty list becomes "". The comma depends on the text so far, not
// on the position, so empty items at the front add none.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items)
        out += (out.empty() ? "" : ",") + item;
    return out;
}

// A missing key or a value that is not an array gives an empty list, and items that are not
// strings are dropped, so a malformed answer does not throw here.
std::vector<std::string> texts(const json& object, const char* key) {
    std::vector<std::string> out;
    if (const auto it = object.find(key); it != object.end() && it->is_array())
        for (const auto& item : *it)
            if (item.is_string())
                out.push_back(item.get<std::string>());
    return out;
}

// Numbers come back as their JSON text, so an id sent as 42 reads the same as one sent as "42". A
// missing key and other types give an empty string, which callers treat as absent.
std::string textOf(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end())
        return {};
    if (it->is_string())
        return it->get<std::string>();
    if (it->is_number())
        return it->dump();
    return {};
}

/// Keeps a query's characters that need no escaping; the rest as %XX.
std::string escaped(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: isalnum() is undefined for negative values, and a negative c >>
    // 4 would index before the table. A space, 0x20, takes hex[2] and hex[0] and becomes %20. The
    // comma stays as it is, which keeps a joined scope list readable.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == ',')
            out += static_cast<char>(c);
        else
            out += {'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

} // namespace

HttpSocialClient::HttpSocialClient(std::unique_ptr<HttpChannel> channel, std::string appId,
                                   std::function<int64_t()> unixNow)
    : channel_(std::move(channel)), appId_(std::move(appId)), unixNow_(std::move(unixNow)) {}

HttpSocialClient::~HttpSocialClient() = default;

// The hide-game callback is in place at once, but isInitialized() stays false until the next
// service(). The flag is set before onInitialized runs, so that callback already sees the client
// as initialized.
void HttpSocialClient::initialize(InitCallback onInitialized, HideGameCallback onHideGame) {
    onHideGame_ = std::move(onHideGame);
    // Nothing to fetch: the sandbox is the game's own server. The answer still comes in a
    // frame, as an SDK's would.
    due_.emplace_back([this, onInitialized = std::move(onInitialized)] {
        initialized_ = true;
        if (onInitialized)
            onInitialized();
    });
}

// The expiry second itself no longer counts: a token with expiresUnix 4600 is returned at 4599 and
// withheld at 4600. The expired token stays in token_ until a new sign-in replaces it.
std::optional<SocialAccessToken> HttpSocialClient::currentAccessToken() const {
    if (token_ && token_->expiresUnix > unixNow_())
        return token_;
    return std::nullopt;
}

// Ids start at 1 and are not reused, so an outcome can be matched to just one handler. The handler
// is filed before the channel sees the call, so it is there whenever the outcome is polled.
void HttpSocialClient::send(HttpCall call, std::function<void(const HttpOutcome&)> onOutcome) {
    const auto id = nextId_++;
    pending_.emplace(id, std::move(onOutcome));
    channel_->send(id, std::move(call));
}

// The callback is optional. The sign-in passes false before its dialog opens and true once the
// dialog has answered.
void HttpSocialClient::hideGame(bool shown) const {
    if (onHideGame_)
        onHideGame_(shown);
}

void HttpSocialClient::logInWithReadPermissions(const std::vector<std::string>& permissions,
                                                std::function<void(SocialLoginResult)> onResult) {
    if (!presenter_) {
        // Queued rather than called here, so the caller gets this failure from service() like
        // other results and not inside its own call.
        due_.emplace_back([onResult = std::move(onResult)] {
            onResult({false, "no sign-in dialog on this device", std::nullopt, {}});
        });
        return;
    }
    HttpCall call;
    call.method = "GET";
    // The state value is the id that send() is about to give this very call, because nextId_ moves
    // on only there. Sending something else in between would break that match.
    call.target = "/social/dialog/choices?client_id=" + escaped(appId_) +
                  "&scope=" + escaped(joined(permissions)) + "&state=" + std::to_string(nextId_);
    send(std::move(call), [this, onResult = std::move(onResult)](const HttpOutcome& outcome) {
        const json body = json::parse(outcome.body, nullptr, false);
        // The transport and status are checked together with the shape of the body, because the
        // reads below expect an object.
        if (!answered(outcome) || !body.is_object())
            return onResult({false, errorText(outcome), std::nullopt, {}});
        SignInChoices choices;
        choices.app = textOf(body, "app");
        choices.requested = texts(body, "requested");
        // Entries that are not objects are skipped; an entry lacking a field is kept with that
        // field empty.
        if (const auto it = body.find("identities"); it != body.end() && it->is_array())
            for (const auto& identity : *it)
                if (identity.is_object())
                    choices.identities.push_back({textOf(identity, "id"), textOf(identity, "name"),
                                                  textOf(identity, "picture")});
        const auto nonce = textOf(body, "nonce");
        hideGame(false);
        // The nonce from the choices answer travels through the dialog to grant(), tying the
        // second request to the first. The callback holds this, so the client must outlive an open
        // dialog.
        presenter_->showSignIn(choices, [this, nonce, onResult](const SignInAnswer& answer) {
            hideGame(true);
            grant(nonce, answer, onResult);
        });
    });
}

// Second half of the sign-in. A cancel is posted as well, so the server hears of either choice and
// its reply decides the result.
void HttpSocialClient::grant(const std::string& nonce, const SignInAnswer& answer,
                             std::function<void(SocialLoginResult)> onResult) {
    json body = {{"nonce", nonce},
                 {"choice", answer.grant ? "grant" : "cancel"},
                 {"permissions", answer.permissions}};
    // An identity picked in the dialog is sent by its id; an empty id means the user typed a name
    // instead, and that name is sent.
    if (!answer.identityId.empty())
        body["user_id"] = answer.identityId;
    else
        body["name"] = answer.newName;
    HttpCall call;
    call.target = "/social/dialog/grant";
    call.body = body.dump();
    send(std::move(call), [this, onResult = std::move(onResult)](const HttpOutcome& outcome) {
        const json reply = json::parse(outcome.body, nullptr, false);
        if (!answered(outcome) || !reply.is_object())
            return onResult({false, errorText(outcome), std::nullopt, {}});
        // A refusal arrives as a 200 with this error and counts as a cancelled sign-in, not a
        // failed one, so the error text stays empty.
        if (textOf(reply, "error") == "access_denied")
            return onResult({true, {}, std::nullopt, {}});
        const auto token = textOf(reply, "access_token");
        if (token.empty())
            return onResult({false, "the sign-in answer has no token", std::nullopt, {}});
        // The server gives a lifetime, while the token keeps a moment: at 1000 with expires_in
        // 3600 it expires at 4600. Without expires_in the lifetime is 0, and currentAccessToken()
        // does not return the token.
        const auto expiresIn = reply.value("expires_in", int64_t{0});
        token_ = SocialAccessToken{textOf(reply, "user_id"), token, unixNow_() + expiresIn,
                                   texts(reply, "granted")};
        onResult({false, {}, token_, textOf(reply, "name")});
    });
}

void HttpSocialClient::graphGet(const std::string& query,
                                std::function<void(SocialGraphResult)> onResult) {
    HttpCall call;
    call.method = "GET";
    // One leading slash is dropped because the route already ends in one: "/me" and "me" both give
    // /social/graph/me. The query is not escaped here, so the caller passes it ready for a URL.
    call.target = "/social/graph/" + (query.starts_with('/') ? query.substr(1) : query);
    if (token_)
        call.bearer = token_->tokenString;
    send(std::move(call), [onResult = std::move(onResult)](const HttpOutcome& outcome) {
        if (!answered(outcome))
            return onResult({errorText(outcome), {}});
        // The body is handed over as raw text; parsing it is up to the caller.
        onResult({{}, outcome.body});
    });
}

void HttpSocialClient::appRequest(const std::string& message, const std::vector<std::string>& to,
                                  std::function<void(SocialAppRequestResult)> onResult) {
    // Shared by the direct path and the confirm dialog. Declining still posts, with choice
    // "cancel", and the result then comes from the server's reply. The token is read when this
    // runs, so a sign-in completed while the dialog was open is used.
    const auto post = [this, message, to, onResult = std::move(onResult)](bool sendIt) {
        HttpCall call;
        call.target = "/social/apprequests";
        json body = {{"message", message}, {"to", to}};
        if (!sendIt)
            body["choice"] = "cancel";
        call.body = body.dump();
        if (token_)
            call.bearer = token_->tokenString;
        send(std::move(call), [onResult](const HttpOutcome& outcome) {
            const json reply = json::parse(outcome.body, nullptr, false);
            if (!answered(outcome) || !reply.is_object())
                return onResult({false, errorText(outcome), {}, {}});
            if (reply.value("cancelled", false))
                return onResult({true, {}, {}, {}});
            onResult({false, {}, textOf(reply, "request"), texts(reply, "to")});
        });
    };
    // With no presenter there is nobody to ask, so the request goes out as if confirmed.
    if (!presenter_)
        return post(true);
    presenter_->confirm("Invite friends", message, post);
}

void HttpSocialClient::shareLink(const std::string& link,
                                 std::function<void(SocialShareResult)> onResult) {
    // The empty title is left out of the request, and the dialog is then headed "Share".
    shareLinkWithTitle(link, {}, std::move(onResult));
}

void HttpSocialClient::shareLinkWithTitle(const std::string& link, const std::string& title,
                                          std::function<void(SocialShareResult)> onResult) {
    // Works like the closure in appRequest(): a declined share is posted with choice "cancel", and
    // the reply's "cancelled" flag makes the cancelled result.
    const auto post = [this, link, title, onResult = std::move(onResult)](bool sendIt) {
        HttpCall call;
        call.target = "/social/share";
        json body = {{"link", link}};
        if (!title.empty())
            body["title"] = title;
        if (!sendIt)
            body["choice"] = "cancel";
        call.body = body.dump();
        if (token_)
            call.bearer = token_->tokenString;
        send(std::move(call), [onResult](const HttpOutcome& outcome) {
            const json reply = json::parse(outcome.body, nullptr, false);
            if (!answered(outcome) || !reply.is_object())
                return onResult({false, errorText(outcome), {}});
            if (reply.value("cancelled", false))
                return onResult({true, {}, {}});
            onResult({false, {}, textOf(reply, "post_id")});
        });
    };
    if (!presenter_)
        return post(true);
    presenter_->confirm(title.empty() ? "Share" : title, link, post);
}

void HttpSocialClient::service() {
    // The queue is moved out first because a callback may queue another one; that one waits for
    // the next service() instead of growing the list being walked.
    auto due = std::move(due_);
    due_.clear();
    for (auto& call : due)
        call();
    std::vector<HttpOutcome> outcomes;
    channel_->poll(outcomes);
    for (const auto& outcome : outcomes) {
        // An outcome whose id has no handler is skipped.
        const auto it = pending_.find(outcome.id);
        if (it == pending_.end())
            continue;
        // The handler is taken out before it runs, so it runs at most once and is free to send new
        // requests that add to pending_.
        auto handler = std::move(it->second);
        pending_.erase(it);
        handler(outcome);
    }
}

} // namespace net
