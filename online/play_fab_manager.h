#pragma once
// The backend manager: the logins over the backend client, the profile's first data, the
// multiplayer token, the rooms and chat connections and the wait for the lobby before the menu.

#include "core/my_player_data.h"
#include "online/login_backend.h"
#include "online/social_profile_request.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/ui/image.h"
#include "platform/net/backend_client.h"
#include "platform/net/rooms_client.h"
#include "platform/net/social_client.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class FacebookManager;
class MatchmakingRooms;

/// Persistent manager of the backend login; reached as GameManager::playfabManager. Its
/// requests die with it, so no answer reaches it after a user switch.
class PlayFabManager : public engine::Component,
                       public login::LoginBackend,
                       public net::RoomsListener {
public:
    /// The backend id of the signed-in account: also its rooms and chat user id and nickname.
    std::string PlayFabId;
    /// The multiplayer token, kept for the chat connection.
    std::string authToken;
    /// Where the rooms and chat clients connect ("ws://host:port", or a memory listener).
    std::string roomsAddress;
    /// The scene loaded once the profile is read and the rooms client is in the lobby.
    std::string menuScene = "MenuScene";
    /// Reports an opponent whose profile and picture are ready: slot and backend id. Set to the
    /// matchmaking's count of arrivals when the manager wakes.
    std::function<void(int index, const std::string& id)> onOpponentJoined;

    void Awake() override;
    void Start() override;
    /// Keeps frames coming while the loading screen waits on the network, so each answer is
    /// taken up at once rather than at the window's next idle step, and while in a room.
    void Update() override;
    void OnDestroy() override;

    // The seam of the login screens.
    void loginWithCustomId(const std::string& customId) override;
    void loginWithEmail(const login::EmailCredentials& account) override;
    void registerAccount(const login::RegistrationInput& input) override;
    void sendRecoveryMail(const std::string& email) override;
    void startSocialSignIn() override;
    void continueSocialLogin() override;

    /// Backend login with the current social token, creating the account when it is new.
    void LoginWithFacebook();
    /// Moves the current social identity onto the signed-in account and credits the bonus.
    void LinkFacebookAccount();
    /// Gives an account made elsewhere this game's first data when it has none.
    void CheckIfFirstTitleLogin(const std::string& id, bool fb);
    void GetPhotonToken();
    void OnPhotonAuthenticationSuccess(const std::string& token);
    /// Reads the own profile, then waits for the lobby and loads the menu.
    void getPlayerDataRequest();

    // Profile writes, each through GameManager's profile (fire and forget).
    void setInitNewAccountData(bool fb);
    void addCoinsRequest(int count);
    void updateBoughtChats(int index);
    void UpdateBoughtEmojis(int index);
    void ChangeDiceIndexRequest(int n);
    void ChangePuckIndexRequest(int n);

    /// Reads an opponent's profile into slot `index` and reports the opponent as joined.
    void readOpponentProfile(int index, const std::string& id);
    /// Downloads the own social picture; when it comes it is the social avatar (and the own
    /// avatar while the profile chose it). Until then, or when it fails, built-in avatar 0.
    void loadImageMy(const std::string& url);
    /// Downloads an opponent's social picture into its slot (built-in avatar 0 when it fails),
    /// then reports the opponent as joined unless the slot went to someone else meanwhile.
    void loadImageOpponent(const std::string& url, int index, const std::string& id);
    /// An opponent's picture is here (or the built-in stand-in): it fills the slot and the
    /// opponent counts as joined, unless the slot went to someone else meanwhile.
    void opponentPictureLoaded(int index, const std::string& id, const engine::Sprite& picture);

    /// The matchmaking on this manager's rooms connection; null without a rooms client.
    MatchmakingRooms* matchmaking() const { return matchmaking_; }

    /// The rooms connection dropped: back to a working login scene.
    void switchUser();
    void DisconnecteFromPhoton();
    /// Connected, or back outside any room: the default lobby lists the rooms.
    void onConnected() override;
    void onDisconnected(net::DisconnectCause cause, net::ErrorCode code) override;

private:
    net::BackendClient* backend() const;
    FacebookManager* facebook() const;
    /// The social client's token, when there is a client and it holds one.
    std::optional<net::SocialAccessToken> currentSocialToken() const;
    /// After any successful login: the display name is the account id.
    void updateDisplayName();
    void guestLoginSucceeded(const net::LoginResult& result);
    void socialLoginSucceeded(const net::LoginResult& result, const std::string& socialId);
    void linkSucceeded(const std::string& socialId);
    void failed(const char* what, const net::BackendFailure& failure);
    void loadSceneMenu();
    /// A profile change: through the loaded profile, or counted while the login writes it.
    void write(const MyPlayerData::Map& changes);
    /// One login write or first-login check has answered.
    void settled();
    void getOpponentData(const net::UserData& data, int index, bool fbAvatar, int avatarIndex,
                         const std::string& id);

    net::BackendRequest login_;
    net::BackendRequest displayName_;
    net::BackendRequest firstLogin_;
    net::BackendRequest nameRead_;
    net::BackendRequest token_;
    net::BackendRequest playerData_;
    net::BackendRequest recovery_;
    std::array<net::BackendRequest, 3> opponents_;
    std::vector<net::BackendRequest> loginWrites_;
    int unsettled_ = 0;            ///< login writes and checks not yet answered
    bool readWhenSettled_ = false; ///< the token came first: read the profile once they answer
    SocialProfileRequest socialProfile_;
    net::RoomsClient* listenedRooms_ = nullptr;
    /// Lives on this manager's object, so it outlasts every scene as the connection does.
    engine::Ref<MatchmakingRooms> matchmaking_;
    bool switching_ = false;
    bool holdingFrames_ = false;
};
