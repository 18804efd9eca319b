/*
 * Serves the social sandbox over HTTP: sign-in dialogs, reads of a profile and its friends,
 * pictures, requests, shares and operator commands. A sign-in starts in oauthPage or choices,
 * which open a dialog under a random nonce, and ends in oauthAnswer or grant, which look the nonce
 * up, drop the dialog and turn it into a token through issue. Later calls present that token,
 * which authorise maps back to a grant. The handlers share the directory, the open dialogs and the
 * picture cache without locking, so they must run one at a time.
 */
#include "server/social/social_service.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "server/core/log.h"
#include "server/social/picture.h"
#include "server/social/redirect_rule.h"
#include "server/social/sign_in_page.h"
#include "server/social/url_form.h"

namespace server::social {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxDialogs = 10'000;
constexpr std::size_t kMaxPictures = 256;
constexpr std::size_t kMaxRecipients = 50;
constexpr std::size_t kMaxMessageBytes = 1000;
constexpr std::size_t kMaxLinkBytes = 2048;
constexpr std::size_t kMaxStateBytes = 512;
constexpr int kMaxFriendsListed = 5000;
constexpr auto kSweepInterval = std::chrono::seconds(60);

// Two characters per byte: 16 bytes give 32. sodium_bin2hex() also writes a closing zero, so the
// buffer is one longer and pop_back() takes that zero off again.
std::string randomHex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    return hex;
}

std::string randomDigits(std::size_t count) {
    std::string digits(1, static_cast<char>('1' + randombytes_uniform(9)));
    while (digits.size() < count)
        digits.push_back(static_cast<char>('0' + randombytes_uniform(10)));
    return digits;
}

HttpResponse jsonAnswer(int status, const json& body, HttpHeaders headers = {}) {
    return {status, "application/json", body.dump(), std::move(headers)};
}

/// The answer shape of every failed read, request or share.
HttpResponse graphError(int status, int code, std::string message,
                        std::string type = "OAuthException") {
    return jsonAnswer(
        status,
        {{"error", {{"message", std::move(message)}, {"type", std::move(type)}, {"code", code}}}});
}

HttpResponse noSuchField(const std::string& name) {
    return graphError(400, 100, "(#100) Tried accessing nonexisting field (" + name + ")",
                      "GraphMethodException");
}

HttpResponse methodNotAllowed() {
    return graphError(405, 100, "Unsupported method", "GraphMethodException");
}

// HTML answers go through here so that refusals and error pages carry pageHeaders() too.
HttpResponse page(int status, std::string html) {
    return {status, "text/html; charset=utf-8", std::move(html), pageHeaders()};
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty())
            out += separator;
        out += item;
    }
    return out;
}

/// "a,b c" (commas or spaces) into its parts.
std::vector<std::string> splitList(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    for (const char c : text) {
        // An empty piece is not stored, so "email, user_friends" gives two entries although a
        // comma and a space follow each other.
        if (c == ',' || c == ' ') {
            if (!current.empty())
                out.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty())
        out.push_back(std::move(current));
    return out;
}

/// The known permissions among the asked ones, in their usual order; public_profile always.
std::vector<std::string> permissionsAmong(const std::vector<std::string>& asked) {
    // Walks the known names, not the asked ones: that fixes the order, drops repeats and leaves
    // out unknown names. An asked list of user_friends, email and other becomes public_profile,
    // email, user_friends.
    std::vector<std::string> out;
    for (const auto& known : knownPermissions())
        if (known == kPublicProfile || std::ranges::find(asked, known) != asked.end())
            out.push_back(known);
    return out;
}

bool isValidAppId(std::string_view app) {
    return !app.empty() && app.size() <= 64 && std::ranges::all_of(app, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-' || c == '_' || c == '.';
    });
}

std::optional<int> parseInt(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end is compared too: "12px" is
    // refused, as are an empty text, a leading plus or space and a number beyond int. A minus is
    // accepted; callers clamp the result.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

/// One entry of a fields list: "picture.width(200).height(200)" is picture with two modifiers.
struct Field {
    std::string name;
    std::map<std::string, std::string> modifiers;
};

/// Splits at the commas outside parentheses; nullopt when the list does not parse.
std::optional<std::vector<Field>> parseFields(std::string_view text) {
    std::vector<Field> fields;
    std::vector<std::string> parts;
    std::string current;
    int depth = 0;
    // First pass: cut at commas of depth 0. "id,picture.width(200)" gives two parts, while a comma
    // inside parentheses stays in its part.
    for (const char c : text) {
        if (c == '(')
            ++depth;
        if (c == ')' && --depth < 0)
            return std::nullopt;
        if (c == ',' && depth == 0) {
            parts.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (depth != 0)
        return std::nullopt;
    parts.push_back(std::move(current));
    for (const auto& part : parts) {
        // Empty parts are skipped, so "id,,name" and a trailing comma are accepted, and an empty
        // text gives an empty list.
        if (part.empty())
            continue;
        Field field;
        std::string_view rest = part;
        const auto dot = rest.find('.');
        field.name = std::string(rest.substr(0, dot));
        rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot);
        // For ".width(200).height(200)" open is 6 and close is 10: the key is the 5 characters
        // from 1, the value the 3 from 7, and rest goes on at 11. Each round consumes one
        // modifier, so the loop ends.
        while (!rest.empty()) {
            // ".key(value)"
            const auto open = rest.find('(');
            const auto close = rest.find(')');
            // After a modifier the rest must begin with a dot again, which refuses nested
            // parentheses: ".width((2))" leaves a lone closing one.
            if (rest[0] != '.' || open == std::string_view::npos || close < open)
                return std::nullopt;
            field.modifiers[std::string(rest.substr(1, open - 1))] =
                std::string(rest.substr(open + 1, close - open - 1));
            rest = rest.substr(close + 1);
        }
        fields.push_back(std::move(field));
    }
    return fields;
}

/// The body as a JSON object, or nullopt.
std::optional<json> jsonBody(const HttpRequest& request) {
    // With exceptions off, a parse error yields a discarded value instead of a throw, so a
    // malformed body becomes nullopt just as an array or a number does.
    auto body = json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return std::nullopt;
    return body;
}

std::string textOf(const json& object, const char* key) {
    // A missing key and a value that is not a string both give an empty text, so callers have one
    // case to refuse.
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

/// The token of a request: the Authorization header's, else the query's access_token.
std::string tokenOf(const HttpRequest& request) {
    const auto header = request.header("Authorization");
    // Two spellings of the scheme are accepted. A header with the scheme but nothing behind it is
    // passed over, and the query decides; without either the result is empty.
    for (const std::string_view scheme : {"Bearer ", "bearer "})
        if (header.starts_with(scheme) && header.size() > scheme.size())
            return std::string(header.substr(scheme.size()));
    return UrlForm::ofTarget(request.target).get("access_token").value_or("");
}

std::vector<std::string> loadAllowList(const std::filesystem::path& dataDir) {
    std::vector<std::string> out;
    if (dataDir.empty())
        return out;
    // A missing file gives a failed stream, so the first getline() fails and the list stays empty.
    // Lines are trimmed at both ends; blank ones and those starting with # are left out.
    std::ifstream in(dataDir / "social-redirects.txt");
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
            line.pop_back();
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        out.push_back(line.substr(start));
    }
    return out;
}

/// Host headers are name[:port] or [v6][:port]; anything else is not put into addresses.
bool isPlainHost(std::string_view host) {
    // The test is on characters and length. What passes contains no slash, quote, space or angle
    // bracket, which matters because pictureUrl() pastes it into an address.
    return !host.empty() && host.size() <= 255 && std::ranges::all_of(host, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-' || c == '.' || c == ':' || c == '[' || c == ']';
    });
}

} // namespace

std::string loadOrCreateOperatorKey(const std::filesystem::path& dataDir) {
    const auto file = dataDir / "social-admin.key";
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0) {
        // Any permission bit for group or others stops the start: mode 0640 & 077 is 040. Mode
        // 0600 gives 0 and passes.
        if ((info.st_mode & 077) != 0)
            throw std::runtime_error(file.string() + " may be read by others: chmod 600 it");
        std::ifstream in(file);
        std::string key;
        std::getline(in, key);
        // randomHex(32) makes 64 characters, so another length means the file was cut off or holds
        // something else.
        if (key.size() != 64)
            throw std::runtime_error(file.string() + " does not hold a key");
        return key;
    }
    auto key = randomHex(32);
    // O_EXCL makes creation fail if the file appeared since stat(), so an existing key is not
    // overwritten. The mode is set at creation, so there is no moment with wider permissions.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error(file.string() + ": cannot create: " + std::strerror(errno));
    const std::string line = key + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!written || !synced)
        throw std::runtime_error(file.string() + ": cannot write");
    return key;
}

SocialService::SocialService(SocialOptions options, const Clock& clock)
    : options_(std::move(options)), clock_(clock) {
    // The directory must be made before the key: it starts libsodium, which randomHex() draws
    // from, and with a data folder it takes the folder's lock, so two servers cannot both create a
    // key file.
    if (options_.dataDir.empty()) {
        directory_ = std::make_unique<SocialDirectory>(); // starts libsodium
        operatorKey_ = randomHex(32);
    } else {
        directory_ = std::make_unique<SocialDirectory>(options_.dataDir);
        operatorKey_ = loadOrCreateOperatorKey(options_.dataDir);
        for (auto& uri : loadAllowList(options_.dataDir))
            options_.allowedRedirects.push_back(std::move(uri));
    }
    lastSweep_ = clock_.now();
}

SocialService::~SocialService() = default;

void SocialService::addRoutes(HttpRoutes& routes) {
    // Turns a member function into a route handler. The closures hold this, so the service must
    // outlive the routes.
    const auto bind =
        [this](void (SocialService::*handler)(const HttpRequest&, const HttpResponder&)) {
            return [this, handler](const HttpRequest& request, const HttpResponder& respond) {
                (this->*handler)(request, respond);
            };
        };
    routes.add(
        "/social/dialog/oauth", [this](const HttpRequest& request, const HttpResponder& respond) {
            if (request.method == "GET")
                return oauthPage(request, respond);
            if (request.method == "POST")
                return oauthAnswer(request, respond);
            respond(page(405, renderMessagePage("Not here", "Open the sign-in page again.")));
        });
    routes.add("/social/dialog/choices", bind(&SocialService::choices));
    routes.add("/social/dialog/grant", bind(&SocialService::grant));
    // Handlers of addresses ending in a slash cut that prefix off or compare the whole path, so
    // these routes have to match longer paths as well.
    routes.add("/social/graph/", bind(&SocialService::graph));
    routes.add("/social/picture/", bind(&SocialService::picture));
    routes.add("/social/apprequests", bind(&SocialService::appRequest));
    routes.add("/social/share", bind(&SocialService::share));
    routes.add("/social/admin/", bind(&SocialService::admin));
}

void SocialService::tick(Time now) {
    // Expiry is tested again where a dialog or token is used, so this sweep only frees memory and
    // file space and may run late. The interval is measured with now, the expiry with the clock's
    // Unix seconds.
    if (now - lastSweep_ < kSweepInterval)
        return;
    lastSweep_ = now;
    const auto unix = clock_.unixSeconds();
    std::erase_if(dialogs_, [unix](const auto& d) { return d.second.expiresUnix <= unix; });
    directory_->forgetExpired(unix);
}

std::optional<Identity> SocialService::verifyAccessToken(std::string_view token) const {
    const auto grant = directory_->grantOf(token, clock_.unixSeconds());
    if (!grant)
        return std::nullopt;
    return directory_->find(grant->user);
}

std::vector<Identity> SocialService::friendsOf(std::string_view id) const {
    return directory_->friendsOf(id);
}

std::string SocialService::openDialog(const HttpRequest& request, bool html, std::string& error) {
    const auto query = UrlForm::ofTarget(request.target);
    const auto app = query.get("client_id").value_or("");
    const auto redirect = query.get("redirect_uri").value_or("");
    const auto state = query.get("state").value_or("");
    if (!isValidAppId(app)) {
        error = "The client_id is missing or not an application id.";
        return {};
    }
    // The HTML flow answers by redirect and cannot do without an allowed address; the JSON flow
    // returns its result in the response and may leave the address out, but a given one is still
    // checked.
    if ((html || !redirect.empty()) && !isAllowedRedirect(redirect, options_.allowedRedirects)) {
        error = "The redirect_uri is not an address this sign-in may answer to.";
        return {};
    }
    if (state.size() > kMaxStateBytes) {
        error = "The state is too long.";
        return {};
    }
    const auto unix = clock_.unixSeconds();
    // Expired dialogs may linger until the next sweep, so at the limit they are cleared first and
    // the size is tested again below.
    if (dialogs_.size() >= kMaxDialogs)
        std::erase_if(dialogs_, [unix](const auto& d) { return d.second.expiresUnix <= unix; });
    if (dialogs_.size() >= kMaxDialogs) {
        error = "Too many sign-ins are open; try again in a few minutes.";
        return {};
    }
    Dialog dialog{html,
                  app,
                  redirect,
                  state,
                  permissionsAmong(splitList(query.get("scope").value_or(""))),
                  unix + options_.dialogSeconds};
    auto nonce = randomHex(16);
    dialogs_.emplace(nonce, std::move(dialog));
    return nonce;
}

std::string SocialService::pictureUrl(const HttpRequest& request, std::string_view id, int width,
                                      int height) const {
    // The configured address wins. Without it the Host header is used, and if that is not plain
    // the base stays empty, which leaves an address relative to the current host.
    std::string base = options_.publicUrl;
    if (base.empty() && isPlainHost(request.header("Host")))
        base = "http://" + std::string(request.header("Host"));
    return base + "/social/picture/" + std::string(id) + "?width=" + std::to_string(width) +
           "&height=" + std::to_string(height);
}

std::string SocialService::issue(const Dialog& dialog, const Identity& identity,
                                 const std::vector<std::string>& chosen,
                                 std::vector<std::string>& granted) {
    granted.clear();
    // Starts from what the dialog asked for, so a permission the application never requested is
    // not granted even if the answer names it. With public_profile and email requested and
    // user_friends chosen, public_profile alone is granted.
    for (const auto& permission : dialog.requested)
        if (permission == kPublicProfile || std::ranges::find(chosen, permission) != chosen.end())
            granted.push_back(permission);
    const Grant grantRecord{identity.id, dialog.app, granted,
                            clock_.unixSeconds() + options_.tokenSeconds};
    log::info("social_sign_in",
              {{"user", identity.id}, {"app", dialog.app}, {"granted", joined(granted, ",")}});
    return directory_->issueToken(grantRecord);
}

void SocialService::oauthPage(const HttpRequest& request, const HttpResponder& respond) {
    std::string error;
    const auto nonce = openDialog(request, true, error);
    if (nonce.empty())
        return respond(page(400, renderMessagePage("Cannot sign in", error)));
    const auto& dialog = dialogs_.at(nonce);
    SignInPage shown{dialog.app, nonce, directory_->identities(), {}, {}, {}};
    for (const auto& identity : shown.identities)
        shown.pictureUrls.push_back(pictureUrl(request, identity.id, 80, 80));
    // public_profile is not offered as a checkbox, because issue() grants it in any case.
    for (const auto& permission : dialog.requested)
        if (permission != kPublicProfile)
            shown.requested.push_back(permission);
    respond(page(200, renderSignInPage(shown)));
}

void SocialService::oauthAnswer(const HttpRequest& request, const HttpResponder& respond) {
    const auto form = UrlForm::parse(request.body);
    const auto nonce = form.get("nonce").value_or("");
    const auto found = dialogs_.find(nonce);
    // A dialog is answered in the flow that opened it: a nonce from choices() has html false and
    // is refused here.
    if (nonce.empty() || found == dialogs_.end() || !found->second.html ||
        found->second.expiresUnix <= clock_.unixSeconds())
        return respond(page(400, renderMessagePage("This sign-in has expired",
                                                   "Go back to the game and sign in again.")));
    // Copied, because erase(found) destroys the stored dialog while its redirect, state and
    // permissions are still needed.
    const Dialog dialog = found->second;
    const auto state = dialog.state.empty() ? std::string() : "&state=" + urlEncode(dialog.state);
    // Status 303 tells the browser to follow with GET, so the form is not posted again to the
    // application. The page body is what remains for a client that does not follow.
    const auto redirect = [&](std::string location) {
        HttpResponse answer = page(303, renderMessagePage("Signed in", "Return to the game."));
        answer.headers.emplace_back("Location", std::move(location));
        respond(std::move(answer));
    };
    const auto choice = form.get("choice").value_or("");
    if (choice == "cancel") {
        dialogs_.erase(found);
        // Joins onto a query the address may already have: "/done" gets "?error=access_denied",
        // "/done?x=1" gets "&error=access_denied".
        const char separator = dialog.redirect.find('?') == std::string::npos ? '?' : '&';
        return redirect(dialog.redirect + separator +
                        "error=access_denied&error_reason=user_denied" + state);
    }
    std::optional<Identity> identity;
    std::string problem;
    const auto picked = form.get("identity").value_or("");
    if (choice != "grant") {
        problem = "Choose Continue or Cancel.";
    } else if (picked == "new") {
        const auto name = form.get("name").value_or("");
        if (SocialDirectory::isValidName(name))
            identity = directory_->create(name);
        else
            problem = "A new identity needs a name of 1 to 64 characters.";
    } else {
        identity = directory_->find(picked);
        if (!identity)
            problem = "Choose one of the identities or make a new one.";
    }
    if (!identity) {
        // The same page again, with the same nonce: nothing was decided yet.
        SignInPage shown{dialog.app, nonce, directory_->identities(), {}, {}, problem};
        for (const auto& known : shown.identities)
            shown.pictureUrls.push_back(pictureUrl(request, known.id, 80, 80));
        for (const auto& permission : dialog.requested)
            if (permission != kPublicProfile)
                shown.requested.push_back(permission);
        return respond(page(400, renderSignInPage(shown)));
    }
    // Gone before the token is issued, so a second post of the same form finds no dialog and gets
    // no second token.
    dialogs_.erase(found);
    std::vector<std::string> granted;
    const auto token = issue(dialog, *identity, form.all("perm"), granted);
    // The token travels in the fragment, which browsers do not send to the server of the target
    // address; the page there has to read it itself. Token and id need no encoding because their
    // characters are allowed in addresses.
    redirect(dialog.redirect + "#access_token=" + token + "&token_type=bearer&expires_in=" +
             std::to_string(options_.tokenSeconds) + "&user_id=" + identity->id +
             "&granted_scopes=" + urlEncode(joined(granted, ",")) + state);
}

void SocialService::choices(const HttpRequest& request, const HttpResponder& respond) {
    if (request.method != "GET")
        return respond(methodNotAllowed());
    std::string error;
    const auto nonce = openDialog(request, false, error);
    if (nonce.empty())
        return respond(
            jsonAnswer(400, {{"error", "invalid_request"}, {"error_description", error}}));
    const auto& dialog = dialogs_.at(nonce);
    json identities = json::array();
    for (const auto& identity : directory_->identities())
        identities.push_back({{"id", identity.id},
                              {"name", identity.name},
                              {"picture", pictureUrl(request, identity.id, 100, 100)}});
    // Unlike the HTML page, the requested list here includes public_profile.
    respond(jsonAnswer(200,
                       {{"nonce", nonce},
                        {"app", dialog.app},
                        {"requested", dialog.requested},
                        {"identities", identities}},
                       {{"Cache-Control", "no-store"}}));
}

void SocialService::grant(const HttpRequest& request, const HttpResponder& respond) {
    if (request.method != "POST")
        return respond(methodNotAllowed());
    const auto invalid = [&respond](std::string why) {
        respond(jsonAnswer(400, {{"error", "invalid_request"}, {"error_description", why}}));
    };
    const auto body = jsonBody(request);
    if (!body)
        return invalid("The body is not a JSON object.");
    const auto nonce = textOf(*body, "nonce");
    const auto found = dialogs_.find(nonce);
    // Counterpart of the test in oauthAnswer(): nonces of HTML dialogs are refused. A used nonce
    // was erased, so it looks the same as an unknown one.
    if (nonce.empty() || found == dialogs_.end() || found->second.html ||
        found->second.expiresUnix <= clock_.unixSeconds())
        return invalid("The sign-in has expired or was answered already.");
    const Dialog dialog = found->second;
    const auto choice = textOf(*body, "choice");
    if (choice == "cancel") {
        dialogs_.erase(found);
        return respond(jsonAnswer(200, {{"error", "access_denied"}, {"state", dialog.state}}));
    }
    // From here up to the erase below, a refused answer leaves the dialog open, and the client may
    // try again with the same nonce until it expires.
    if (choice != "grant")
        return invalid("The choice is grant or cancel.");
    std::optional<Identity> identity;
    const auto userId = textOf(*body, "user_id");
    if (!userId.empty()) {
        identity = directory_->find(userId);
        if (!identity)
            return invalid("No identity has that user_id.");
    } else {
        const auto name = textOf(*body, "name");
        if (!SocialDirectory::isValidName(name))
            return invalid("A new identity needs a name of 1 to 64 characters.");
        identity = directory_->create(name);
    }
    // Entries that are not strings are skipped, and a missing list leaves chosen empty, so issue()
    // then grants public_profile only.
    std::vector<std::string> chosen;
    if (const auto it = body->find("permissions"); it != body->end() && it->is_array())
        for (const auto& p : *it)
            if (p.is_string())
                chosen.push_back(p.get<std::string>());
    dialogs_.erase(found);
    std::vector<std::string> granted;
    const auto token = issue(dialog, *identity, chosen, granted);
    respond(jsonAnswer(200,
                       {{"access_token", token},
                        {"token_type", "bearer"},
                        {"expires_in", options_.tokenSeconds},
                        {"user_id", identity->id},
                        {"name", identity->name},
                        {"granted", granted},
                        {"state", dialog.state}},
                       {{"Cache-Control", "no-store"}}));
}

std::variant<Grant, HttpResponse> SocialService::authorise(const HttpRequest& request) const {
    const auto token = tokenOf(request);
    // No token is 400, a token that leads to no live grant is 401, so a client can tell a missing
    // sign-in from an ended one.
    if (token.empty())
        return graphError(400, 2500,
                          "An active access token must be used to query information about the "
                          "current user.");
    auto grant = directory_->grantOf(token, clock_.unixSeconds());
    if (!grant)
        return graphError(401, 190, "Invalid OAuth access token: unknown, forged or expired.");
    return std::move(*grant);
}

void SocialService::graph(const HttpRequest& request, const HttpResponder& respond) {
    if (request.method != "GET")
        return respond(methodNotAllowed());
    auto authorised = authorise(request);
    if (auto* refused = std::get_if<HttpResponse>(&authorised))
        return respond(std::move(*refused));
    const auto& grant = std::get<Grant>(authorised);
    const auto me = directory_->find(grant.user);
    const auto query = UrlForm::ofTarget(request.target);
    const auto path = request.path().substr(std::string_view("/social/graph/").size());
    const bool friends = path == "me/invitable_friends";
    if (path != "me" && !friends)
        return respond(graphError(400, 100, "Unsupported get request.", "GraphMethodException"));
    if (friends && !grant.has(kUserFriends))
        return respond(graphError(403, 200, "(#200) Requires the user_friends permission."));

    // The temporary string lives until the end of this statement and parseFields() returns copies,
    // so no view dangles. The default for friends adds the picture.
    const auto fields =
        parseFields(query.get("fields").value_or(friends ? "id,name,picture" : "id,name"));
    if (!fields)
        return respond(
            graphError(400, 100, "(#100) The fields do not parse.", "GraphMethodException"));
    // Pictures default to 50 × 50, as a profile picture without a size does.
    std::optional<std::string> unknownField;
    // Builds the node of one person. It runs once per listed friend, so the first unknown field is
    // only noted here and the whole answer is refused afterwards.
    const auto describe = [&](const Identity& who) {
        json node = {{"id", who.id}};
        for (const auto& field : *fields) {
            if (field.name == "id") {
                continue;
            } else if (field.name == "name") {
                node["name"] = who.name;
            } else if (field.name == "picture") {
                const auto size = [&field](const char* key, int fallback) {
                    const auto it = field.modifiers.find(key);
                    const auto value =
                        it == field.modifiers.end() ? std::nullopt : parseInt(it->second);
                    // The fallback serves for a missing modifier and for one that is not a number;
                    // clamping comes last, so it covers both.
                    return std::clamp(value.value_or(fallback), kMinPictureSide, kMaxPictureSide);
                };
                // One given side sets the other. For "picture.height(80)" the width falls back to
                // the height, 80, and for "picture.width(80)" the height falls back to the width,
                // so both give 80 × 80 if the bounds allow it. With both given, each keeps its own
                // value.
                const int width =
                    size("width", field.modifiers.contains("height") ? size("height", 50) : 50);
                const int height = size("height", width);
                node["picture"] = {{"data",
                                    {{"url", pictureUrl(request, who.id, width, height)},
                                     {"width", width},
                                     {"height", height},
                                     {"is_silhouette", false}}}};
            } else if (!unknownField) {
                unknownField = field.name;
            }
        }
        return node;
    };
    if (!friends) {
        // grantOf() let the grant through only with an existing user, so me holds a value.
        auto node = describe(*me);
        if (unknownField)
            return respond(noSuchField(*unknownField));
        return respond(jsonAnswer(200, node));
    }
    // limit=0 and negative values become 1, 9000 becomes 5000, and a missing or unreadable limit
    // gives 5000.
    const auto limit =
        std::clamp(parseInt(query.get("limit").value_or("")).value_or(kMaxFriendsListed), 1,
                   kMaxFriendsListed);
    json data = json::array();
    for (const auto& friendOf : directory_->friendsOf(grant.user)) {
        if (static_cast<int>(data.size()) >= limit)
            break;
        data.push_back(describe(friendOf));
    }
    if (unknownField)
        return respond(noSuchField(*unknownField));
    respond(jsonAnswer(200, {{"data", data}}));
}

void SocialService::picture(const HttpRequest& request, const HttpResponder& respond) {
    if (request.method != "GET")
        return respond({405, "text/plain", "only GET\n"});
    const auto id = std::string(request.path().substr(std::string_view("/social/picture/").size()));
    // Unknown ids are turned away before drawing, so they take no time and no place in the cache.
    // No token is needed: the sign-in page shows pictures before there is one.
    if (!directory_->find(id))
        return respond({404, "text/plain", "no such identity\n"});
    const auto query = UrlForm::ofTarget(request.target);
    // A missing or unreadable side is 200 before clamping. The two sides are independent, other
    // than in graph(): giving only the width leaves the height at its own default.
    const auto side = [&query](const char* key) {
        return std::clamp(parseInt(query.get(key).value_or("")).value_or(200), kMinPictureSide,
                          kMaxPictureSide);
    };
    const int width = side("width");
    const int height = side("height");
    // Drawing takes a few milliseconds on the core's strand: keep a bounded set of drawn ones.
    const auto key = id + "/" + std::to_string(width) + "x" + std::to_string(height);
    auto cached = pictures_.find(key);
    if (cached == pictures_.end()) {
        // Makes room before adding, so the cache holds at most 256 drawings. The entry dropped is
        // the one begin() yields, not the least used one.
        if (pictures_.size() >= kMaxPictures)
            pictures_.erase(pictures_.begin());
        cached = pictures_.emplace(key, picturePng(id, width, height)).first;
    }
    respond({200, "image/png", cached->second, {{"Cache-Control", "public, max-age=86400"}}});
}

// An empty result means the answer has been sent already, for a refusal and for a cancel alike;
// the caller must return without responding again.
std::optional<std::pair<Grant, json>> SocialService::dialogPost(const HttpRequest& request,
                                                                const HttpResponder& respond) {
    if (request.method != "POST") {
        respond(methodNotAllowed());
        return std::nullopt;
    }
    auto authorised = authorise(request);
    if (auto* refused = std::get_if<HttpResponse>(&authorised)) {
        respond(std::move(*refused));
        return std::nullopt;
    }
    auto body = jsonBody(request);
    if (!body) {
        respond(
            graphError(400, 100, "(#100) The body is not a JSON object.", "GraphMethodException"));
        return std::nullopt;
    }
    if (textOf(*body, "choice") == "cancel") {
        respond(jsonAnswer(200, {{"cancelled", true}}));
        return std::nullopt;
    }
    return std::pair{std::get<Grant>(std::move(authorised)), std::move(*body)};
}

void SocialService::appRequest(const HttpRequest& request, const HttpResponder& respond) {
    const auto posted = dialogPost(request, respond);
    if (!posted)
        return;
    const auto& [grant, body] = *posted;
    const auto message = textOf(body, "message");
    if (message.empty() || message.size() > kMaxMessageBytes)
        return respond(graphError(400, 100,
                                  "(#100) A request needs a message of at most 1000 bytes.",
                                  "GraphMethodException"));
    // An array or a text such as "12, 34" is accepted. Array entries that are not strings are
    // skipped before the count is checked.
    std::vector<std::string> to;
    if (const auto it = body.find("to"); it != body.end() && it->is_array()) {
        for (const auto& id : *it)
            if (id.is_string())
                to.push_back(id.get<std::string>());
    } else {
        to = splitList(textOf(body, "to"));
    }
    if (to.empty() || to.size() > kMaxRecipients)
        return respond(graphError(400, 100, "(#100) A request goes to 1 to 50 friends.",
                                  "GraphMethodException"));
    // One recipient who is not a friend refuses the whole request; nothing is logged until this
    // loop is through.
    for (const auto& id : to)
        if (!directory_->areFriends(grant.user, id))
            return respond(graphError(400, 100, "(#100) " + id + " is not a friend of the sender.",
                                      "GraphMethodException"));
    // The request is logged and its number returned; it is not stored or passed on here.
    const auto requestId = randomDigits(15);
    log::info("social_app_request",
              {{"user", grant.user}, {"request", requestId}, {"to", joined(to, ",")}});
    respond(jsonAnswer(200, {{"request", requestId}, {"to", to}}));
}

void SocialService::share(const HttpRequest& request, const HttpResponder& respond) {
    const auto posted = dialogPost(request, respond);
    if (!posted)
        return;
    const auto& [grant, body] = *posted;
    const auto link = textOf(body, "link");
    const bool web = link.starts_with("https://") || link.starts_with("http://");
    // Spaces, control characters and DEL are refused anywhere in the link; unsigned char keeps
    // bytes from 80 hex up out of that range.
    if (!web || link.size() > kMaxLinkBytes ||
        std::ranges::any_of(link, [](unsigned char c) { return c <= ' ' || c == 0x7f; }))
        return respond(graphError(400, 100, "(#100) The link must be an http or https address.",
                                  "GraphMethodException"));
    const auto postId = grant.user + "_" + randomDigits(15);
    log::info("social_share", {{"user", grant.user}, {"post", postId}});
    respond(jsonAnswer(200, {{"post_id", postId}}));
}

void SocialService::admin(const HttpRequest& request, const HttpResponder& respond) {
    const auto key = tokenOf(request);
    // The lengths are compared first because sodium_memcmp() reads key.size() bytes of both. For
    // equal lengths its running time does not depend on where the contents differ.
    const bool allowed = key.size() == operatorKey_.size() &&
                         sodium_memcmp(key.data(), operatorKey_.data(), key.size()) == 0;
    if (!allowed)
        return respond(graphError(401, 190, "The operator key is missing or wrong."));
    if (request.method != "POST")
        return respond(methodNotAllowed());
    const auto body = jsonBody(request);
    if (!body)
        return respond(
            graphError(400, 100, "(#100) The body is not a JSON object.", "GraphMethodException"));
    const auto path = request.path();
    if (path == "/social/admin/identities") {
        const auto name = textOf(*body, "name");
        if (!SocialDirectory::isValidName(name))
            return respond(graphError(400, 100, "(#100) A name is 1 to 64 characters.",
                                      "GraphMethodException"));
        const auto identity = directory_->create(name);
        log::info("social_identity_made", {{"id", identity.id}});
        return respond(jsonAnswer(200, {{"id", identity.id}, {"name", identity.name}}));
    }
    if (path != "/social/admin/befriend")
        return respond(graphError(404, 100, "Unknown operation.", "GraphMethodException"));
    // A missing or non-string id arrives as an empty text, which is no identity's id, and so ends
    // as UnknownIdentity.
    const auto a = textOf(*body, "a");
    const auto b = textOf(*body, "b");
    switch (directory_->befriend(a, b)) {
    case BefriendResult::UnknownIdentity:
        return respond(
            graphError(404, 100, "(#100) No identity has that id.", "GraphMethodException"));
    case BefriendResult::SameIdentity:
        return respond(graphError(400, 100, "(#100) An identity is not its own friend.",
                                  "GraphMethodException"));
    case BefriendResult::AlreadyFriends:
        // Not an error: repeating the command succeeds, and made tells the two cases apart.
        return respond(jsonAnswer(200, {{"a", a}, {"b", b}, {"made", false}}));
    case BefriendResult::Made:
        log::info("social_befriended", {{"a", a}, {"b", b}});
        return respond(jsonAnswer(200, {{"a", a}, {"b", b}, {"made", true}}));
    }
}

} // namespace server::social
