// The social sandbox over its real routes: sign-in (page and game dialog), tokens, the three reads
// the game makes, pictures, app requests, shares, the operator's friendships, the data folder, and
// the real program on a loopback port.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "server/core/log.h"
#include "server/core/server.h"
#include "server/social/redirect_rule.h"
#include "server/social/social_command.h"
#include "server/social/social_service.h"

// Sends requests to a social sandbox and checks statuses, JSON bodies and headers. Most tests call
// the server core in process, where the answer must be there when the call returns and time comes
// from a clock the test moves. The usual flow signs someone in (the dialog's choices give a nonce,
// the grant spends it) and uses the returned token and user id on the graph, request and share
// routes; making identities and friendships takes the operator's key instead. The last test starts
// the program as child processes over one data folder and repeats the flow through TCP.
extern char** environ;

namespace testing_social {
namespace {

using nlohmann::json;
using server::HttpResponse;
using server::social::SocialService;

/// Time moves only when the test says so.
class TestClock final : public server::Clock {
public:
    server::Time now() const override { return std::chrono::seconds(seconds_); }
    // Both readings come from one counter and move together: after advance(3600), now() is 3600 s
    // and this is 1,800,003,600.
    int64_t unixSeconds() const override { return 1'800'000'000 + seconds_; }
    void advance(int64_t seconds) { seconds_ += seconds; }

private:
    int64_t seconds_ = 0;
};

// The process id keeps test runs that overlap apart, and the removal clears what an earlier run
// with the same id left behind. The caller removes the folder when it is done.
std::filesystem::path freshDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("marbolt-social-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

/// A server core with the social service alone, answering synchronously.
class Sandbox {
public:
    // A caller that passes a clock shares one timeline between several sandboxes, as the restart
    // test does; the clock must then outlive them. Without one, the sandbox uses its own, starting
    // at zero.
    explicit Sandbox(const std::filesystem::path& dataDir = {}, TestClock* clock = nullptr)
        : clock_(clock ? *clock : ownClock_),
          core_({}, clock_, server::randomKey(),
                server::ServiceTable{{"social", [this, dataDir](const server::ServiceContext& c) {
                                          auto made = std::make_unique<SocialService>(
                                              server::social::SocialOptions{.dataDir = dataDir},
                                              c.clock);
                                          // The server takes ownership of the service; this plain
                                          // pointer stays usable as long as core_ lives.
                                          service_ = made.get();
                                          return made;
                                      }}}) {
        server::log::setLevel(server::log::Level::Off);
    }

    HttpResponse call(const std::string& method, const std::string& target,
                      const std::string& body = {}, server::HttpHeaders headers = {}) {
        headers.emplace_back("Host", "play.test:7350");
        std::optional<HttpResponse> answer;
        core_.http({method, target, body, headers}, [&](HttpResponse r) { answer = std::move(r); });
        // A responder that was not called during http() counts as an error, so the empty optional
        // is never read.
        if (!answer)
            throw std::runtime_error("no answer to " + target);
        return *answer;
    }
    HttpResponse get(const std::string& target, const std::string& token = {}) {
        // An empty token sends no Authorization header at all, which is a different case from
        // sending one with a bad value.
        return call("GET", target, {},
                    token.empty() ? server::HttpHeaders{}
                                  : server::HttpHeaders{{"Authorization", "Bearer " + token}});
    }
    HttpResponse post(const std::string& target, const json& body, const std::string& token = {}) {
        return call("POST", target, body.dump(),
                    token.empty() ? server::HttpHeaders{}
                                  : server::HttpHeaders{{"Authorization", "Bearer " + token}});
    }

    /// An identity made by the operator.
    std::string create(const std::string& name) {
        const auto answer =
            post("/social/admin/identities", {{"name", name}}, service_->operatorKey());
        // A setup step that fails throws and so ends the test, instead of letting later checks run
        // with a missing id.
        if (answer.status != 200)
            throw std::runtime_error(answer.body);
        return json::parse(answer.body).at("id");
    }
    void befriend(const std::string& a, const std::string& b) {
        const auto answer =
            post("/social/admin/befriend", {{"a", a}, {"b", b}}, service_->operatorKey());
        if (answer.status != 200)
            throw std::runtime_error(answer.body);
    }

    /// Signs in through the game's dialog: the grant's answer.
    json signIn(const json& who,
                const std::vector<std::string>& permissions = {"email", "user_friends"}) {
        // The choices come first because the grant is accepted only with the nonce they carry.
        // They ask for the full scope; what is finally granted depends on the permissions sent
        // below.
        const auto choices =
            get("/social/dialog/choices?client_id=marbolt&scope=public_profile,email,"
                "user_friends&state=s1");
        if (choices.status != 200)
            throw std::runtime_error(choices.body);
        // The caller's fields say who signs in, for example {"name": "Ann"}; the rest of the grant
        // is added to this copy.
        json body = who;
        body["nonce"] = json::parse(choices.body).at("nonce");
        body["choice"] = "grant";
        body["permissions"] = permissions;
        // The status is not checked here. A refused grant still parses, but has no access_token,
        // so callers notice when they look it up.
        return json::parse(post("/social/dialog/grant", body).body);
    }

    SocialService& service() { return *service_; }
    TestClock& clock() { return clock_; }

private:
    TestClock ownClock_;
    TestClock& clock_;
    // Must stay declared before core_: building the core runs the factory that sets this pointer,
    // and an initialiser running after that would set it back to null.
    SocialService* service_ = nullptr;
    // Declared last, so it is built after the clock it refers to and destroyed before it.
    server::Server core_;
};

json bodyOf(const HttpResponse& r) {
    return json::parse(r.body);
}

// Compares names exactly, case included, and returns the first match. A missing header gives an
// empty string, which tests use to assert that there is no redirect.
std::string headerOf(const HttpResponse& r, const std::string& name) {
    for (const auto& [key, value] : r.headers)
        if (key == name)
            return value;
    return {};
}

TEST(SocialTokens, OnlyLiveTokensOfThisSandboxWithTheRightPermissionRead) {
    Sandbox s;
    const auto full = s.signIn({{"name", "Ann"}});
    // The empty list replaces the default permissions, so Ben grants nothing optional. He still
    // gets public_profile, which is granted without being listed.
    const auto narrow = s.signIn({{"name", "Ben"}}, {});
    ASSERT_TRUE(full.contains("access_token")) << full;
    EXPECT_EQ(full.at("granted"), json({"public_profile", "email", "user_friends"}));
    EXPECT_EQ(narrow.at("granted"), json({"public_profile"}));
    EXPECT_EQ(full.at("expires_in"), 7200);

    // A cancelled sign-in gives no token, and its dialog cannot be granted afterwards.
    const auto choices = bodyOf(s.get("/social/dialog/choices?client_id=marbolt&scope=email"));
    // The empty state is there because this dialog was opened without one. Cancelling also spends
    // the nonce, so the grant that follows is refused.
    const auto cancelled = bodyOf(
        s.post("/social/dialog/grant", {{"nonce", choices.at("nonce")}, {"choice", "cancel"}}));
    EXPECT_EQ(cancelled, json({{"error", "access_denied"}, {"state", ""}}));
    const auto late =
        s.post("/social/dialog/grant",
               {{"nonce", choices.at("nonce")}, {"choice", "grant"}, {"name", "Cid"}});
    EXPECT_EQ(late.status, 400);
    EXPECT_FALSE(bodyOf(late).contains("access_token"));

    Sandbox other; // a token of another sandbox is forged here
    const std::string foreign = other.signIn({{"name", "Ann"}}).at("access_token");
    const std::string token = full.at("access_token");
    struct Case {
        const char* what;
        std::string target;
        std::string header; ///< Authorization token
        int status;
        int code; ///< 0: the read answers
    };
    const std::string me = "/social/graph/me?fields=name";
    const std::string friends = "/social/graph/me/invitable_friends?limit=5000";
    // A missing token (400, code 2500) is told apart from an unknown one (401, code 190) and from
    // a live one that lacks a permission (403, code 200). In that last row 200 is the error code,
    // not the status.
    const std::vector<Case> cases = {
        {"no token", me, "", 400, 2500},
        {"forged", me, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 401, 190},
        {"another sandbox's", me, foreign, 401, 190},
        {"token in the header", me, token, 200, 0},
        {"token in the query", me + "&access_token=" + token, "", 200, 0},
        {"friends with user_friends", friends, token, 200, 0},
        {"friends without user_friends", friends, narrow.at("access_token"), 403, 200},
        {"own name without user_friends", me, narrow.at("access_token"), 200, 0},
    };
    for (const auto& c : cases) {
        const auto answer = s.get(c.target, c.header);
        EXPECT_EQ(answer.status, c.status) << c.what;
        if (c.code != 0) {
            const auto error = bodyOf(answer).at("error");
            EXPECT_EQ(error.at("code"), c.code) << c.what;
            EXPECT_EQ(error.at("type"), "OAuthException") << c.what;
            EXPECT_FALSE(error.at("message").get<std::string>().empty()) << c.what;
        }
    }

    // The backend's check agrees, and both stop at the expiry.
    EXPECT_EQ(s.service().verifyAccessToken(token)->name, "Ann");
    EXPECT_FALSE(s.service().verifyAccessToken(foreign));
    EXPECT_FALSE(s.service().verifyAccessToken(""));
    // The expiry is exact: with a life of 7200 seconds the token still reads at 7199 and is
    // refused at 7200, by the routes and by the direct check alike.
    s.clock().advance(7199);
    EXPECT_EQ(s.get(me, token).status, 200);
    s.clock().advance(1);
    EXPECT_EQ(s.get(me, token).status, 401);
    EXPECT_FALSE(s.service().verifyAccessToken(token));
}

TEST(SocialReads, AnswerInTheShapesTheGameParses) {
    Sandbox s;
    const auto signedIn = s.signIn({{"name", "Ann"}});
    const std::string token = signedIn.at("access_token");
    const std::string ann = signedIn.at("user_id");
    // Zed is made before Bob, so a list in order of creation would fail the check for order by
    // name below.
    const auto zed = s.create("Zed");
    const auto bob = s.create("Bob");
    s.create("Stranger");
    // Ann stands first in one pair and second in the other; both friends must show up in her list.
    s.befriend(ann, zed);
    s.befriend(bob, ann);

    EXPECT_EQ(bodyOf(s.get("/social/graph/me?fields=name", token)),
              json({{"id", ann}, {"name", "Ann"}}));

    // The size asked for in the field syntax comes back twice, in the link's query and as numbers
    // beside it.
    const auto picture =
        bodyOf(s.get("/social/graph/me?fields=picture.width(200).height(200)", token));
    EXPECT_EQ(
        picture.at("picture").at("data"),
        json({{"url", "http://play.test:7350/social/picture/" + ann + "?width=200&height=200"},
              {"width", 200},
              {"height", 200},
              {"is_silhouette", false}}));

    const auto friends = bodyOf(s.get("/social/graph/me/invitable_friends?limit=5000&fields=id,"
                                      "name,picture.width(100).height(100)",
                                      token));
    ASSERT_EQ(friends.at("data").size(), 2u) << friends; // by name; the stranger is no friend
    const std::vector<std::pair<std::string, std::string>> expected = {{bob, "Bob"}, {zed, "Zed"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& entry = friends.at("data").at(i);
        EXPECT_EQ(entry.at("id"), expected[i].first);
        EXPECT_EQ(entry.at("name"), expected[i].second);
        EXPECT_EQ(entry.at("picture").at("data").at("url"),
                  "http://play.test:7350/social/picture/" + expected[i].first +
                      "?width=100&height=100");
    }
    // Ann has two friends, so a limit of 1 has to cut the list.
    EXPECT_EQ(bodyOf(s.get("/social/graph/me/invitable_friends?limit=1", token)).at("data").size(),
              1u);

    struct Refused {
        std::string target;
        int status;
    };
    // An unknown field, an unclosed bracket and a node other than me all give the same error code,
    // 100.
    for (const auto& r : std::vector<Refused>{{"/social/graph/me?fields=name,shoe_size", 400},
                                              {"/social/graph/me?fields=picture.width(200", 400},
                                              {"/social/graph/someone_else", 400}}) {
        const auto answer = s.get(r.target, token);
        EXPECT_EQ(answer.status, r.status) << r.target;
        EXPECT_EQ(bodyOf(answer).at("error").at("code"), 100) << r.target;
    }
}

/// The PNG's chunks after checking the signature and every CRC.
std::map<std::string, std::string> chunksOf(const std::string& png) {
    // Checks here do not stop the helper, so one damaged picture can report several failures.
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::map<std::string, std::string> chunks;
    std::size_t at = 8;
    // PNG stores its integers with the highest byte first. The step through uint8_t matters: where
    // char is signed, a byte of 0x80 or more would otherwise be sign-extended and spoil the higher
    // bits.
    const auto u32 = [&png](std::size_t i) {
        return (uint32_t(uint8_t(png[i])) << 24) | (uint32_t(uint8_t(png[i + 1])) << 16) |
               (uint32_t(uint8_t(png[i + 2])) << 8) | uint32_t(uint8_t(png[i + 3]));
    };
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so even an empty one
    // takes 12 bytes and the step to the next is 12 + length.
    while (at + 12 <= png.size()) {
        const auto length = u32(at);
        // The CRC covers the type and the data but not the length, so these two are cut out as one
        // piece.
        const auto typed = png.substr(at + 4, 4 + length);
        const auto crc =
            crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
        EXPECT_EQ(u32(at + 8 + length), crc) << typed.substr(0, 4);
        // Appending joins image data split over several IDAT chunks into the one zlib stream that
        // decode() inflates.
        chunks[typed.substr(0, 4)] += typed.substr(4);
        at += 12 + length;
    }
    // Holds only if the last chunk ended exactly at the end, with no bytes left over and none
    // missing.
    EXPECT_EQ(at, png.size());
    return chunks;
}

/// Width, height and the inflated rows of a PNG.
std::tuple<uint32_t, uint32_t, std::string> decode(const std::string& png) {
    auto chunks = chunksOf(png);
    const auto& header = chunks["IHDR"];
    EXPECT_EQ(header.size(), 13u);
    // IEND carries no data, so its presence is tested with contains(); looking it up with [] would
    // create the entry.
    EXPECT_TRUE(chunks.contains("IEND"));
    const auto u32 = [&header](std::size_t i) {
        return (uint32_t(uint8_t(header[i])) << 24) | (uint32_t(uint8_t(header[i + 1])) << 16) |
               (uint32_t(uint8_t(header[i + 2])) << 8) | uint32_t(uint8_t(header[i + 3]));
    };
    // The explicit length of 5 keeps the zero bytes, which would otherwise end the string after
    // its second byte.
    EXPECT_EQ(header.substr(8), std::string("\x08\x02\x00\x00\x00", 5)); // 8-bit RGB
    const auto width = u32(0);
    const auto height = u32(4);
    // A row is one filter byte and three bytes a pixel, so 200 x 200 needs 601 * 200 = 120,200
    // bytes. The extra byte leaves room for data one byte too long to show up in the resulting
    // size.
    std::string rows((width * 3 + 1) * height + 1, '\0');
    uLongf size = rows.size();
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(rows.data()), &size,
                         reinterpret_cast<const Bytef*>(chunks["IDAT"].data()),
                         static_cast<uLong>(chunks["IDAT"].size())),
              Z_OK);
    // uncompress has replaced size with the number of bytes it wrote; trimming to it lets the
    // caller compare the true length.
    rows.resize(size);
    return {width, height, rows};
}

TEST(SocialPictures, DecodeAtTheAskedSizeAndDifferByIdentity) {
    Sandbox s;
    const auto a = s.create("A");
    const auto b = s.create("B");
    struct Case {
        std::string id;
        std::string query;
        uint32_t width, height;
    };
    // Without a query the picture is 200 x 200. Sizes out of range are brought to the nearest
    // bound and not refused: 9999 becomes 512 and 1 becomes 16.
    const std::vector<Case> cases = {{a, "?width=200&height=200", 200, 200},
                                     {a, "?width=100&height=100", 100, 100},
                                     {b, "", 200, 200},
                                     {b, "?width=9999&height=1", 512, 16}};
    std::map<std::string, std::string> rowsOf;
    for (const auto& c : cases) {
        const auto answer = s.get("/social/picture/" + c.id + c.query);
        ASSERT_EQ(answer.status, 200) << c.query;
        EXPECT_EQ(answer.contentType, "image/png");
        const auto [width, height, rows] = decode(answer.body);
        EXPECT_EQ(width, c.width) << c.query;
        EXPECT_EQ(height, c.height) << c.query;
        // Asserted before the loops below, which index the rows by width and height.
        ASSERT_EQ(rows.size(), (width * 3 + 1) * height) << c.query;
        std::set<std::string> colours;
        for (uint32_t y = 0; y < height; ++y) {
            // Filter type 0 means the row's bytes are the pixel values themselves. With another
            // filter they would be differences, and the colours collected below would mean
            // nothing.
            EXPECT_EQ(rows[y * (width * 3 + 1)], '\0');
            // Every pixel: in a 512 x 16 picture the disc is only 16 pixels wide.
            for (uint32_t x = 0; x < width; ++x)
                colours.insert(rows.substr(y * (width * 3 + 1) + 1 + x * 3, 3));
        }
        EXPECT_GT(colours.size(), 3u) << "a picture, not a flat colour";
        rowsOf[c.id + c.query] = rows;
    }
    // Both pictures are 200 x 200, so a difference in the rows comes from the identity and not
    // from the size.
    EXPECT_NE(rowsOf[a + "?width=200&height=200"], rowsOf[b]);
    // The same identity and size must give the same bytes on every request.
    EXPECT_EQ(s.get("/social/picture/" + a + "?width=200&height=200").body,
              s.get("/social/picture/" + a + "?width=200&height=200").body);
    EXPECT_EQ(s.get("/social/picture/123456789012345").status, 404);
}

TEST(SocialRequests, AppRequestsAndSharesAreSentOrCancelled) {
    Sandbox s;
    const auto signedIn = s.signIn({{"name", "Ann"}});
    const std::string token = signedIn.at("access_token");
    const std::string ann = signedIn.at("user_id");
    const auto bob = s.create("Bob");
    const auto stranger = s.create("Stranger");
    s.befriend(ann, bob);

    const auto sent = bodyOf(
        s.post("/social/apprequests", {{"message", "Play Ludo with me"}, {"to", {bob}}}, token));
    EXPECT_EQ(sent.at("to"), json({bob}));
    EXPECT_EQ(sent.at("request").get<std::string>().size(), 15u);
    // A single recipient may be given as a plain string instead of a list; the answer is a list
    // either way.
    EXPECT_EQ(
        bodyOf(s.post("/social/apprequests", {{"message", "x"}, {"to", bob}}, token)).at("to"),
        json({bob}));
    // A cancelled request is a normal answer with neither a request id nor recipients, not an
    // error.
    EXPECT_EQ(bodyOf(s.post("/social/apprequests",
                            {{"message", "x"}, {"to", {bob}}, {"choice", "cancel"}}, token)),
              json({{"cancelled", true}}));

    struct Refused {
        const char* what;
        std::string route;
        json body;
        std::string token;
        int status;
    };
    // All of these give 400, a missing token included, in line with the reads above. The stranger
    // exists but is not Ann's friend, which is enough for a refusal.
    const std::vector<Refused> refused = {
        {"to a stranger",
         "/social/apprequests",
         {{"message", "x"}, {"to", {stranger}}},
         token,
         400},
        {"to nobody", "/social/apprequests", {{"message", "x"}, {"to", json::array()}}, token, 400},
        {"without a message", "/social/apprequests", {{"to", {bob}}}, token, 400},
        {"request without a token",
         "/social/apprequests",
         {{"message", "x"}, {"to", {bob}}},
         "",
         400},
        {"share of no web link", "/social/share", {{"link", "javascript:alert(1)"}}, token, 400},
        {"share without a token", "/social/share", {{"link", "https://marbolt.test/"}}, "", 400},
    };
    for (const auto& r : refused) {
        const auto answer = s.post(r.route, r.body, r.token);
        EXPECT_EQ(answer.status, r.status) << r.what;
        EXPECT_TRUE(bodyOf(answer).at("error").contains("code")) << r.what;
    }

    const auto shared = bodyOf(s.post("/social/share", {{"link", "https://marbolt.test/"}}, token));
    // The post's id begins with the id of the person who shared, followed by an underscore.
    EXPECT_TRUE(shared.at("post_id").get<std::string>().starts_with(ann + "_")) << shared;
    EXPECT_EQ(bodyOf(s.post("/social/share",
                            {{"link", "https://marbolt.test/"}, {"choice", "cancel"}}, token)),
              json({{"cancelled", true}}));
}

TEST(SocialRedirects, OnlyLoopbackAppSchemesAndListedAddresses) {
    const std::vector<std::string> listed = {"https://play.marbolt.test/signed-in"};
    struct Case {
        const char* uri;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:5123/cb", true},
        {"http://localhost/cb?x=1", true},
        {"https://[::1]:8443/", true},
        {"http://127.0.0.1", true},
        {"com.marbolt.app:/signed-in", true},
        {"https://play.marbolt.test/signed-in", true},
        {"https://play.marbolt.test/signed-in/../elsewhere", false}, // listed means exactly
        {"https://play.marbolt.test/signed-inx", false},
        {"https://evil.test/cb", false},
        {"http://127.0.0.1@evil.test/", false},
        {"http://127.0.0.1:80@evil.test/", false},
        {"http://localhost.evil.test/", false},
        {"http://127.0.0.1.evil.test/", false},
        {"http://127.0.0.1:5123/cb#frag", false},
        {"http://127.0.0.1:5123/ cb", false},
        {"javascript:alert(1)", false},
        {"data:text/html,hi", false},
        {"file:///etc/passwd", false},
        {"marbolt:/cb", false}, // not named like a reversed domain
        {"Com.Marbolt.App:/cb", false},
        {"//evil.test/cb", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(server::social::isAllowedRedirect(c.uri, listed), c.allowed) << c.uri;
}

TEST(SocialSignInPage, EscapesNamesChecksTheNonceAndRedirectsOnlyWhereAllowed) {
    Sandbox s;
    s.create("<script>alert(1)</script>");
    const auto bob = s.create("Bob & \"Co\"");
    // The redirect address is percent-encoded inside the query. The state x%26y stands for x&y and
    // has to come back encoded, or its & would start a new parameter.
    const std::string start = "/social/dialog/oauth?client_id=marbolt&redirect_uri=" +
                              std::string("http%3A%2F%2F127.0.0.1%3A5123%2Fcb") +
                              "&scope=public_profile,email,user_friends&state=x%26y";
    auto shown = s.get(start);
    ASSERT_EQ(shown.status, 200) << shown.body;
    // No script tag may occur anywhere in the page, so the page's own markup must do without one
    // as well.
    EXPECT_EQ(shown.body.find("<script>"), std::string::npos);
    EXPECT_NE(shown.body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(shown.body.find("Bob &amp; &quot;Co&quot;"), std::string::npos);
    EXPECT_EQ(headerOf(shown, "X-Frame-Options"), "DENY");
    EXPECT_EQ(headerOf(shown, "Cache-Control"), "no-store");
    const auto nonceOf = [](const std::string& html) {
        const std::string marker = "name=\"nonce\" value=\"";
        const auto at = html.find(marker) + marker.size();
        return html.substr(at, html.find('"', at) - at);
    };
    const auto nonce = nonceOf(shown.body);
    ASSERT_EQ(nonce.size(), 32u);

    // Nothing decided: the same page and nonce again.
    auto unnamed = s.call("POST", "/social/dialog/oauth",
                          "nonce=" + nonce + "&choice=grant&identity=new&name=");
    EXPECT_EQ(unnamed.status, 400);
    EXPECT_EQ(nonceOf(unnamed.body), nonce);

    // Only email is ticked although the page asked for user_friends too, so the redirect must list
    // public_profile and email and nothing more.
    auto granted = s.call("POST", "/social/dialog/oauth",
                          "nonce=" + nonce + "&choice=grant&identity=" + bob + "&perm=email");
    // With 303 the browser follows the answer to its POST with a GET of the Location.
    ASSERT_EQ(granted.status, 303) << granted.body;
    const auto location = headerOf(granted, "Location");
    // The token travels in the fragment, which a browser keeps to itself and does not send to the
    // server at that address.
    const std::string prefix = "http://127.0.0.1:5123/cb#access_token=";
    ASSERT_TRUE(location.starts_with(prefix)) << location;
    EXPECT_NE(
        location.find("&user_id=" + bob + "&granted_scopes=public_profile%2Cemail&state=x%26y"),
        std::string::npos)
        << location;
    // The prefix contains no &, so the first one found marks the end of the token.
    const auto token = location.substr(prefix.size(), location.find('&') - prefix.size());
    EXPECT_EQ(bodyOf(s.get("/social/graph/me?fields=name", token)).at("name"), "Bob & \"Co\"");

    struct Post {
        const char* what;
        std::string body;
    };
    // The first body repeats a nonce that the grant above has spent. None of the three belongs to
    // an open dialog, so the answer must not lead anywhere.
    const std::vector<Post> posts = {
        {"the nonce again", "nonce=" + nonce + "&choice=grant&identity=" + bob},
        {"no nonce", "choice=grant&identity=" + bob},
        {"a made-up nonce", "nonce=00112233445566778899aabbccddeeff&choice=grant&identity=" + bob},
    };
    for (const auto& p : posts) {
        const auto answer = s.call("POST", "/social/dialog/oauth", p.body);
        EXPECT_EQ(answer.status, 400) << p.what;
        EXPECT_EQ(headerOf(answer, "Location"), "") << p.what;
    }

    // A new page is loaded for its nonce. Unlike the token, the refusal is returned in the query
    // and not in the fragment.
    const auto cancelled = s.call("POST", "/social/dialog/oauth",
                                  "nonce=" + nonceOf(s.get(start).body) + "&choice=cancel");
    EXPECT_EQ(cancelled.status, 303);
    EXPECT_EQ(headerOf(cancelled, "Location"),
              "http://127.0.0.1:5123/cb?error=access_denied&error_reason=user_denied&state=x%26y");

    // A page for an address outside the rule is refused, and never redirects there.
    const auto refused =
        s.get("/social/dialog/"
              "oauth?client_id=marbolt&redirect_uri=https%3A%2F%2Fevil.test%2F&scope=email");
    EXPECT_EQ(refused.status, 400);
    // The refusal does not even repeat the address it was given.
    EXPECT_EQ(refused.body.find("evil.test"), std::string::npos);
}

TEST(SocialAdmin, OnlyTheOperatorMakesFriendshipsAndTheyAreMutual) {
    Sandbox s;
    const auto ann = s.signIn({{"name", "Ann"}});
    const std::string annId = ann.at("user_id");
    const auto bob = s.create("Bob");
    const json pair = {{"a", annId}, {"b", bob}};
    struct Case {
        const char* what;
        std::string key;
        json body;
        int status;
    };
    const auto& key = s.service().operatorKey();
    // The key has 64 characters. The altered one differs in the last alone, turning 0 into 1 and
    // anything else into 0, so a comparison that stops short of the end would let it through. The
    // last two rows carry the right key and fail on their content instead.
    const std::vector<Case> cases = {
        {"no key", "", pair, 401},
        {"a player's token", ann.at("access_token"), pair, 401},
        {"a key one character off", key.substr(0, 63) + (key[63] == '0' ? "1" : "0"), pair, 401},
        {"unknown identity", key, {{"a", annId}, {"b", "999999999999999"}}, 404},
        {"with itself", key, {{"a", bob}, {"b", bob}}, 400},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.post("/social/admin/befriend", c.body, c.key).status, c.status) << c.what;
        // The same key is tried on the other operator route, where the right one succeeds even in
        // rows whose friendship is refused. Two identities named Intruder result, so names need
        // not be unique.
        EXPECT_EQ(s.post("/social/admin/identities", {{"name", "Intruder"}}, c.key).status,
                  c.key == key ? 200 : 401)
            << c.what;
    }
    const auto friends = "/social/graph/me/invitable_friends";
    // After all the refusals Ann must still have no friend.
    EXPECT_TRUE(bodyOf(s.get(friends, ann.at("access_token"))).at("data").empty());
    // Made is true for a new friendship. The same pair the other way round counts as existing, so
    // it gives false and adds no second entry.
    EXPECT_EQ(bodyOf(s.post("/social/admin/befriend", pair, key)).at("made"), true);
    EXPECT_EQ(bodyOf(s.post("/social/admin/befriend", {{"a", bob}, {"b", annId}}, key)).at("made"),
              false);
    EXPECT_EQ(bodyOf(s.get(friends, ann.at("access_token"))).at("data").at(0).at("id"), bob);
    ASSERT_EQ(s.service().friendsOf(bob).size(), 1u);
    EXPECT_EQ(s.service().friendsOf(bob)[0].id, annId);
}

TEST(SocialDataFolder, IdentitiesFriendshipsAndLiveTokensSurviveARestart) {
    const auto dir = freshDir("restart");
    // Declared outside the blocks so that both sandboxes share it and time runs on across the
    // restart.
    TestClock clock;
    std::string token, ann, bob, key, shortLived;
    {
        // The block ends the first sandbox, which has to let go of the folder before the second
        // one can open it.
        Sandbox s(dir, &clock);
        const auto signedIn = s.signIn({{"name", "Ann"}});
        token = signedIn.at("access_token");
        ann = signedIn.at("user_id");
        bob = s.create("Bob");
        s.befriend(ann, bob);
        key = s.service().operatorKey();
        // The command line never edits the folder under a running sandbox.
        EXPECT_THROW(server::social::SocialDirectory{dir}, std::runtime_error);
    }
    for (const auto* file : {"social.json", "social-admin.key"}) {
        struct stat info {};
        ASSERT_EQ(::stat((dir / file).c_str(), &info), 0) << file;
        // The mask leaves the permission bits alone; 0600 means that just the owner can read and
        // write.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
    }
    std::ifstream saved(dir / "social.json");
    // The saved text serves twice: to look for the plain token here, and to be cut in half for a
    // corrupt file below.
    const std::string text((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_EQ(text.find(token), std::string::npos) << "tokens are kept hashed";

    clock.advance(3600);
    {
        Sandbox s(dir, &clock);
        EXPECT_EQ(s.service().operatorKey(), key);
        EXPECT_EQ(s.service().verifyAccessToken(token)->id, ann);
        const auto friends = bodyOf(s.get("/social/graph/me/invitable_friends", token));
        ASSERT_EQ(friends.at("data").size(), 1u);
        EXPECT_EQ(friends.at("data")[0].at("name"), "Bob");
        // 3600 seconds before the restart and 3600 after it make the full 7200, so the life counts
        // from the sign-in and not from the load.
        clock.advance(3600);
        EXPECT_FALSE(s.service().verifyAccessToken(token)); // the two hours are up
    }

    struct Corrupt {
        const char* what;
        std::string text;
    };
    // The damage goes from syntax to content: half a document, valid JSON of the wrong shape, a
    // friendship between ids that no identity has, and a name of 65 characters.
    const std::vector<Corrupt> corrupt = {
        {"cut short", text.substr(0, text.size() / 2)},
        {"not an object", "[]"},
        {"friend of nobody",
         R"({"version":1,"identities":[],"friendships":[["100000000000001","100000000000002"]],"tokens":[]})"},
        {"a name too long", R"({"version":1,"identities":[{"id":"100000000000001","name":")" +
                                std::string(65, 'x') + R"("}],"friendships":[],"tokens":[]})"},
    };
    for (const auto& c : corrupt) {
        // The temporary stream is closed at the end of this statement, so the text is on file
        // before the sandbox reads it.
        std::ofstream(dir / "social.json", std::ios::trunc) << c.text;
        try {
            Sandbox s(dir, &clock);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const std::runtime_error& e) {
            // Asking for the word keeps an unrelated runtime_error, such as a folder in use, from
            // passing as the expected one.
            EXPECT_NE(std::string(e.what()).find("corrupt"), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove_all(dir);
}

// ---- the real program over loopback ----

/// Runs marbolt-server with args; its exit status and what it printed.
std::pair<int, std::string> runProgram(std::vector<std::string> args) {
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both output streams go into one pipe, so an error message ends up in the returned text as
    // well.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    args.insert(args.begin(), MARBOLT_SERVER_BINARY);
    // The pointers refer to the strings in args, which therefore must not change between here and
    // the spawn. The list ends with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start the server program");
    // The parent's copy of the write end has to be closed before reading; while it is open, read
    // would wait forever instead of reporting the end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    char buffer[512];
    // Everything is read before the child is waited for. The other way round, a child that fills
    // the pipe would block on writing while the parent blocks on waiting.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program ended by a signal has no exit status and is reported as -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

/// A listening marbolt-server; its port is read from its log.
class Running {
public:
    explicit Running(const std::filesystem::path& data) {
        int fds[2];
        if (::pipe(fds) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Port 0 lets the system pick a free port, so runs do not collide; the chosen one is known
        // only from the log.
        std::vector<std::string> args = {MARBOLT_SERVER_BINARY, "--port", "0",          "--bind",
                                         "127.0.0.1",           "--data", data.string()};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start the server program");
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The stream takes over the descriptor, so the fclose in the destructor closes the pipe
        // too.
        out_ = ::fdopen(fds[0], "r");
        char line[1024];
        // Waits for the line that announces listening. If the program exits first, fgets returns
        // null and the empty port is reported below.
        while (port_.empty() && std::fgets(line, sizeof line, out_)) {
            const std::string text = line;
            // " port=" is 6 characters long, so the digits begin at at + 6 and run to the first
            // other character: from " port=40123" followed by a line end, 40123 is taken.
            if (const auto at = text.find(" port=");
                text.find("event=listening") != std::string::npos && at != std::string::npos)
                port_ = text.substr(at + 6, text.find_first_not_of("0123456789", at + 6) - at - 6);
        }
        if (port_.empty())
            throw std::runtime_error("the server did not start");
    }
    ~Running() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        // Closed after the wait, so the server can still write to its log while it shuts down.
        std::fclose(out_);
    }

    /// One request over loopback: status, body, Location.
    std::tuple<int, std::string, std::string> request(boost::beast::http::verb verb,
                                                      const std::string& target,
                                                      const std::string& body = {},
                                                      const std::string& bearer = {}) const {
        namespace http = boost::beast::http;
        // Each request makes its own context and connection and blocks until the answer is
        // complete.
        boost::asio::io_context io;
        boost::asio::ip::tcp::resolver resolver(io);
        boost::beast::tcp_stream stream(io);
        stream.connect(resolver.resolve("127.0.0.1", port_));
        http::request<http::string_body> r{verb, target, 11};
        r.set(http::field::host, "127.0.0.1:" + port_);
        if (!bearer.empty())
            r.set(http::field::authorization, "Bearer " + bearer);
        if (!body.empty()) {
            r.set(http::field::content_type, "application/json");
            r.body() = body;
        }
        // Sets the length header from the body, so it has to follow the assignment of the body.
        r.prepare_payload();
        http::write(stream, r);
        boost::beast::flat_buffer buffer;
        http::response<http::string_body> answer;
        http::read(stream, buffer, answer);
        // A missing Location header reads as an empty string.
        return {answer.result_int(), answer.body(), std::string(answer[http::field::location])};
    }
    const std::string& port() const { return port_; }

private:
    pid_t pid_ = 0;
    FILE* out_ = nullptr;
    std::string port_;
};

TEST(SocialProgram, CommandLineFriendsAndASignInOverLoopback) {
    const auto dir = freshDir("program");
    const auto [madeAnn, annOut] = runProgram({"social", "create", "Ann", "--data", dir.string()});
    const auto [madeBob, bobOut] = runProgram({"social", "create", "Bob", "--data", dir.string()});
    ASSERT_EQ(madeAnn, 0) << annOut;
    ASSERT_EQ(madeBob, 0) << bobOut;
    // The program prints the new id on its first line; whatever follows is dropped.
    const auto ann = annOut.substr(0, annOut.find('\n'));
    const auto bob = bobOut.substr(0, bobOut.find('\n'));
    // No server is running yet, so the command line can still open the folder itself.
    EXPECT_EQ(runProgram({"social", "befriend", ann, bob, "--data", dir.string()}).first, 0);
    EXPECT_EQ(
        runProgram({"social", "befriend", ann, "999999999999999", "--data", dir.string()}).first,
        1);

    namespace http = boost::beast::http;
    Running server(dir);
    // While it runs the folder is the server's: the command line refuses and says what to use.
    const auto [busy, busyOut] =
        runProgram({"social", "befriend", ann, bob, "--data", dir.string()});
    EXPECT_EQ(busy, 1);
    // The refusal has to name the route that does the same job on a running server.
    EXPECT_NE(busyOut.find("/social/admin/befriend"), std::string::npos) << busyOut;

    const auto [listed, choicesBody, none] =
        server.request(http::verb::get, "/social/dialog/choices?client_id=marbolt&scope="
                                        "public_profile,email,user_friends");
    ASSERT_EQ(listed, 200) << choicesBody;
    const auto choices = json::parse(choicesBody);
    // The server has loaded the two identities that were made on the command line.
    ASSERT_EQ(choices.at("identities").size(), 2u);
    // The grant picks Ann by user_id instead of naming someone new, so the token belongs to the
    // identity already befriended with Bob.
    const auto [grantedStatus, grantedBody, none2] =
        server.request(http::verb::post, "/social/dialog/grant",
                       json({{"nonce", choices.at("nonce")},
                             {"choice", "grant"},
                             {"user_id", ann},
                             {"permissions", {"email", "user_friends"}}})
                           .dump());
    ASSERT_EQ(grantedStatus, 200) << grantedBody;
    const std::string token = json::parse(grantedBody).at("access_token");

    const auto [friendsStatus, friendsBody, none3] =
        server.request(http::verb::get,
                       "/social/graph/me/"
                       "invitable_friends?limit=5000&fields=id,name,picture.width(100).height(100)",
                       {}, token);
    ASSERT_EQ(friendsStatus, 200) << friendsBody;
    const auto friendEntry = json::parse(friendsBody).at("data").at(0);
    EXPECT_EQ(friendEntry.at("name"), "Bob");
    const std::string url = friendEntry.at("picture").at("data").at("url");
    // The link repeats the host and port this client sent in its Host header. Cutting them off
    // leaves the target for the next request.
    const std::string origin = "http://127.0.0.1:" + server.port();
    ASSERT_TRUE(url.starts_with(origin)) << url;
    const auto [pictureStatus, png, none4] =
        server.request(http::verb::get, url.substr(origin.size()));
    ASSERT_EQ(pictureStatus, 200);
    // The width asked for in the friends' picture field must survive into the picture itself.
    EXPECT_EQ(std::get<0>(decode(png)), 100u);

    // The operator's key is read from the data folder, where its first line is the key.
    const auto key = [&dir] {
        std::ifstream in(dir / "social-admin.key");
        std::string k;
        std::getline(in, k);
        return k;
    }();
    const auto carl = json::parse(std::get<1>(
        server.request(http::verb::post, "/social/admin/identities", R"({"name":"Carl"})", key)));
    // Ann's token and then the operator's key are sent with the same body, so the 401 can only
    // come from the credential.
    EXPECT_EQ(std::get<0>(server.request(http::verb::post, "/social/admin/befriend",
                                         json({{"a", ann}, {"b", carl.at("id")}}).dump(), token)),
              401);
    EXPECT_EQ(std::get<0>(server.request(http::verb::post, "/social/admin/befriend",
                                         json({{"a", ann}, {"b", carl.at("id")}}).dump(), key)),
              200);
    const auto [afterStatus, afterBody, none5] =
        server.request(http::verb::get, "/social/graph/me/invitable_friends", {}, token);
    // Bob from the command line and Carl from the running server appear in one list.
    EXPECT_EQ(json::parse(afterBody).at("data").size(), 2u) << afterBody;
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace testing_social
