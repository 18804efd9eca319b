#pragma once
// What the social sandbox knows: its identities, their friendships and the access tokens it gave
// out. Kept in the data folder as one JSON file, rewritten whole on every change (the sandbox is
// small and changes seldom), and locked so that the command line never edits it under a running
// server.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server::social {

/// The permissions a sign-in may grant; "public_profile" comes with every sign-in.
inline constexpr std::string_view kPublicProfile = "public_profile";
inline constexpr std::string_view kEmail = "email";
inline constexpr std::string_view kUserFriends = "user_friends";
/// The three, in the order the sign-in page shows them.
std::vector<std::string> knownPermissions();

/// A person of the sandbox: a random numeric id and a chosen name.
struct Identity {
    std::string id;
    std::string name;
    bool operator==(const Identity&) const = default;
};

/// What an access token stands for.
struct Grant {
    std::string user;                     ///< identity id
    std::string app;                      ///< the client_id that asked
    std::vector<std::string> permissions; ///< granted, in the order of knownPermissions()
    int64_t expiresUnix = 0;

    bool has(std::string_view permission) const;
};

/// Why a friendship was not made.
enum class BefriendResult { Made, AlreadyFriends, UnknownIdentity, SameIdentity };

/// The sandbox's state. Not thread-safe: the service uses it from the core's strand only.
class SocialDirectory {
public:
    /// The file of a data folder.
    static std::filesystem::path fileIn(const std::filesystem::path& dataDir);

    /// Kept in memory only (tests, and a server without a data folder).
    SocialDirectory();
    /// Loads DIR/social.json (an absent file is an empty sandbox) and holds DIR's lock while it
    /// lives. Throws std::runtime_error for a corrupt file or a folder another process holds.
    explicit SocialDirectory(const std::filesystem::path& dataDir);
    ~SocialDirectory();
    SocialDirectory(const SocialDirectory&) = delete;
    SocialDirectory& operator=(const SocialDirectory&) = delete;

    /// A new identity with a fresh random id. The name must pass isValidName.
    Identity create(std::string name);
    /// Every identity, by name then id.
    std::vector<Identity> identities() const;
    std::optional<Identity> find(std::string_view id) const;

    /// Friendships are mutual.
    BefriendResult befriend(std::string_view a, std::string_view b);
    bool areFriends(std::string_view a, std::string_view b) const;
    /// The identity's friends, by name then id.
    std::vector<Identity> friendsOf(std::string_view id) const;

    /// A new access token for the grant (256 random bits); only its hash is kept.
    std::string issueToken(const Grant& grant);
    /// The grant of a token this directory issued, when it has not expired at nowUnix.
    std::optional<Grant> grantOf(std::string_view token, int64_t nowUnix) const;
    /// Forgets tokens that expired at nowUnix.
    void forgetExpired(int64_t nowUnix);
    std::size_t tokenCount() const { return tokens_.size(); }

    /// 1 to 64 bytes of UTF-8 text without control characters, not only spaces.
    static bool isValidName(std::string_view name);

private:
    void load();
    void save() const;
    std::string newId() const;

    std::filesystem::path dataDir_; ///< empty: memory only
    int lockFd_ = -1;
    std::map<std::string, Identity, std::less<>> identities_;
    std::set<std::pair<std::string, std::string>> friendships_; ///< both directions
    std::map<std::string, Grant, std::less<>> tokens_;          ///< by hash of the token
};

} // namespace server::social
