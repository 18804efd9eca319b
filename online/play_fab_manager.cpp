/*
 * Takes a player from a login screen to the menu. Each sign-in path stores the account id in
 * PlayFabId, writes the data that login settles and then asks for the multiplayer token. The token
 * opens the rooms and chat connections and leads to the profile read, which waits until unsettled_
 * is zero so that it sees the login's own writes. After the read, the menu scene waits for the
 * rooms lobby. The same object later sends profile changes, fills opponents' slots, and ends the
 * session in switchUser when the connection is lost.
 */
#include "online/play_fab_manager.h"

#include "core/game_manager.h"
#include "core/static_strings.h"
#include "online/facebook_manager.h"
#include "online/guest_account.h"
#include "online/logged_type.h"
#include "online/matchmaking_rooms.h"
#include "online/registration_input.h"
#include "online/remembered_login.h"
#include "platform/engine/app.h"
#include "platform/engine/log.h"
#include "platform/engine/pictures/picture_downloads.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"
#include "platform/net/chat_client.h"
#include "platform/net/social_client.h"

#include <charconv>
#include <string_view>

namespace {

using Map = MyPlayerData::Map;

constexpr const char* kGameVersion = "1.4";
const std::vector<std::string> kReadPermissions = {"public_profile", "email", "user_friends"};

// Cuts spaces, tabs and line breaks from both ends: for " ab " first is 1 and last is 2, so
// substr(1, 2) gives "ab". Empty or blank text must return early, because substr throws when its
// start is npos.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The map needs an owning std::string as its key, and a string_view does not convert to one
// implicitly.
std::string key(std::string_view name) {
    return std::string(name);
}

MyPlayerData& profile() {
    return GameManager::Instance().myPlayerData;
}

/// A failure's message, a line break and its code's name, as the login failures log them.
std::string withDetails(const net::BackendFailure& failure) {
    return failure.message + "\n" + failure.name;
}

} // namespace

void PlayFabManager::Awake() {
    app().DontDestroyOnLoad(gameObject());
    GameManager::Instance().playfabManager = this;
    if (auto* rooms = app().service<net::RoomsClient>()) {
        rooms->addListener(*this);
        // Kept so that OnDestroy unregisters from the very client this object registered with. It
        // stays null without a rooms client, which is why later uses test it.
        listenedRooms_ = rooms;
        // One matchmaking for the whole run, on the signed-in connection: the menu that shows
        // it comes and goes, the room stays.
        matchmaking_ = gameObject()->addComponent<MatchmakingRooms>(*rooms);
        matchmaking_->avatars = GameManager::Instance().avatars;
        // These two callbacks close a loop: matchmaking asks for an opponent's profile, and once
        // name and picture are in the slot, onOpponentJoined tells matchmaking to count the
        // arrival.
        matchmaking_->readOpponentProfile = [this](int slot, const std::string& id) {
            readOpponentProfile(slot, id);
        };
        onOpponentJoined = [this](int index, const std::string& id) {
            if (matchmaking_) {
                matchmaking_->PlayerJoined(index, id);
            }
        };
    }
}

void PlayFabManager::Start() {
    GameManager::Instance().playfabManager = this;
    if (listenedRooms_ != nullptr) {
        listenedRooms_->setBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
    }
}

void PlayFabManager::Update() {
    FacebookManager* fb = facebook();
    const bool loading = fb != nullptr && fb->splashCanvas && fb->splashCanvas->activeInHierarchy();
    // In a room the connection may have the short background time-out of a search or a match:
    // a window idling between frames for as long would lose the seat.
    const bool inRoom = listenedRooms_ != nullptr && listenedRooms_->inRoom();
    const bool hold = loading || inRoom;
    // Acts only on a change, so each +1 is matched by one -1. Loading for three frames and then
    // stopping sends a single +1 and a single -1; going straight from loading into a room sends
    // nothing.
    if (hold != holdingFrames_) {
        holdingFrames_ = hold;
        app().holdFrames(hold ? 1 : -1);
    }
}

void PlayFabManager::OnDestroy() {
    // Gives back a hold that is still out, since no later Update will do it.
    if (holdingFrames_) {
        holdingFrames_ = false;
        app().holdFrames(-1);
    }
    // The rooms client can outlive this object, so it must not keep a listener that is gone.
    if (listenedRooms_ != nullptr) {
        listenedRooms_->removeListener(*this);
        listenedRooms_ = nullptr;
    }
}

net::BackendClient* PlayFabManager::backend() const {
    return app().service<net::BackendClient>();
}

std::optional<net::SocialAccessToken> PlayFabManager::currentSocialToken() const {
    const net::SocialClient* social = app().service<net::SocialClient>();
    return social != nullptr ? social->currentAccessToken() : std::nullopt;
}

FacebookManager* PlayFabManager::facebook() const {
    return GameManager::Instance().facebookManager;
}

// ---- guest -----------------------------------------------------------------------------------

void PlayFabManager::loginWithCustomId(const std::string& customId) {
    // The callbacks may capture this because the request is held in a member and ends with the
    // manager. The other backend logins, registration and linking use the same login_ member.
    login_ = backend()->LoginWithCustomID(
        {StaticStrings::PlayFabTitleID(), customId, true},
        [this](const net::LoginResult& result) { guestLoginSucceeded(result); },
        [this](const net::BackendFailure& failure) {
            engine::logWarning("Error logging in player with custom ID:" + failure.message);
            if (FacebookManager* fb = facebook()) {
                fb->loginFailed();
            }
        });
}

void PlayFabManager::guestLoginSucceeded(const net::LoginResult& result) {
    PlayFabId = result.PlayFabId;
    Map changes;
    // Only a new account is given a generated name. A returning guest's name is left out of the
    // changes, so the stored one is kept.
    if (result.NewlyCreated) {
        setInitNewAccountData(false);
        changes[key(MyPlayerData::PlayerName)] = login::newGuestName(app().random());
    } else {
        CheckIfFirstTitleLogin(PlayFabId, false);
    }
    changes["LoggedType"] = std::string(login::kLoggedGuest);
    // The menu writes the current selections again when it starts.
    changes[key(MyPlayerData::DiceIndexKey)] = "0";
    changes[key(MyPlayerData::PuckIndexKey)] = "0";
    changes[key(MyPlayerData::SubscriptionStatusKey)] = "0";
    updateDisplayName();
    write(changes);
    if (FacebookManager* fb = facebook()) {
        fb->guestLoginSucceeded();
    }
    // Asked for without waiting for the writes above. They are counted in unsettled_, and that
    // count holds back the profile read if the token comes first.
    GetPhotonToken();
}

// ---- e-mail ----------------------------------------------------------------------------------

void PlayFabManager::loginWithEmail(const login::EmailCredentials& account) {
    // The success callback holds its own copy of the credentials, because the answer comes after
    // the caller's reference may have ended.
    login_ = backend()->LoginWithEmailAddress(
        {StaticStrings::PlayFabTitleID(), account.email, account.password},
        [this, account](const net::LoginResult& result) {
            PlayFabId = result.PlayFabId;
            if (FacebookManager* fb = facebook()) {
                fb->emailLoginSucceeded(account);
            }
            if (result.NewlyCreated) {
                setInitNewAccountData(false);
            } else {
                CheckIfFirstTitleLogin(PlayFabId, false);
            }
            // The profile is read for the menu only once the name is settled, so the menu never
            // shows a name that is being written.
            nameRead_ = backend()->getUserData(
                PlayFabId,
                [this](const net::UserData& data) {
                    GameManager& gm = GameManager::Instance();
                    if (auto it = data.find(MyPlayerData::PlayerName); it != data.end()) {
                        gm.nameMy = it->second;
                    } else {
                        // An account without a stored name takes the one this device holds. The
                        // write comes before GetPhotonToken, so it is already counted when the
                        // token's answer decides whether the profile can be read.
                        write({{key(MyPlayerData::PlayerName), gm.nameMy}});
                    }
                    GetPhotonToken();
                },
                [this](const std::string& message) {
                    // A failed name read does not fail the login: nameMy keeps its value and the
                    // sign-in goes on.
                    engine::logWarning("Data updated error " + message);
                    GetPhotonToken();
                });
        },
        [this](const net::BackendFailure& failure) {
            engine::logWarning("Error logging in player with custom ID: " + failure.message);
            if (FacebookManager* fb = facebook()) {
                fb->emailLoginFailed();
            }
        });
}

void PlayFabManager::registerAccount(const login::RegistrationInput& input) {
    // Success here means the account is new, so the initial data is written without the
    // NewlyCreated test the other logins make.
    login_ = backend()->RegisterPlayFabUser(
        {StaticStrings::PlayFabTitleID(), input.email, input.password},
        [this, input](const net::LoginResult& result) {
            PlayFabId = result.PlayFabId;
            if (FacebookManager* fb = facebook()) {
                fb->registrationSucceeded(input); // remembers it; the nickname becomes nameMy
            }
            GameManager::Instance().nameMy = input.nickname;
            setInitNewAccountData(false);
            updateDisplayName();
            // Sent after the initial data, as a separate write, with the nickname the player
            // typed.
            write({{"LoggedType", std::string(login::kLoggedEmail)},
                   {key(MyPlayerData::PlayerName), input.nickname}});
            GetPhotonToken();
        },
        [this](const net::BackendFailure& failure) {
            engine::logWarning("Error registering new account with email: " + withDetails(failure));
            if (FacebookManager* fb = facebook()) {
                fb->registrationFailed(failure.message);
            }
        });
}

void PlayFabManager::sendRecoveryMail(const std::string& email) {
    // Has its own member, so asking for a recovery mail leaves a login held in login_ alone.
    recovery_ = backend()->SendAccountRecoveryEmail(
        {StaticStrings::PlayFabTitleID(), email},
        [this](const net::EmptyResult&) {
            if (FacebookManager* fb = facebook()) {
                fb->recoveryAnswered(true);
            }
        },
        [this](const net::BackendFailure&) {
            if (FacebookManager* fb = facebook()) {
                fb->recoveryAnswered(false);
            }
        });
}

// ---- social ----------------------------------------------------------------------------------

void PlayFabManager::startSocialSignIn() {
    net::SocialClient* social = app().service<net::SocialClient>();
    if (social == nullptr) {
        engine::logWarning("Social sign-in: this device has no social client");
        if (FacebookManager* fb = facebook()) {
            fb->socialSignInFinished(false);
        }
        return;
    }
    // The social client's answers cannot be called off: the reference reads empty once this
    // manager is gone.
    engine::Ref<PlayFabManager> self = this;
    social->logInWithReadPermissions(kReadPermissions, [self](const net::SocialLoginResult& r) {
        if (self == nullptr) {
            return;
        }
        FacebookManager* fb = self->facebook();
        if (!r.token) {
            // An empty error without a token ends the sign-in quietly: the screen is told false
            // and nothing is logged.
            if (!r.error.empty()) {
                engine::logWarning("Social sign-in failed: " + r.error);
            }
            if (fb != nullptr) {
                fb->socialSignInFinished(false);
            }
            return;
        }
        // Set before the screen is told of the success, so whatever that call starts already finds
        // the id.
        GameManager::Instance().facebookIDMy = r.token->userId;
        for (const std::string& permission : r.token->permissions) {
            engine::logInfo(permission);
        }
        if (fb != nullptr) {
            fb->socialSignInFinished(true);
        }
    });
}

void PlayFabManager::continueSocialLogin() {
    net::SocialClient* social = app().service<net::SocialClient>();
    const auto token = currentSocialToken();
    if (!token) {
        // A remembered social login whose token is gone: the player signs in again.
        engine::logWarning("Social login: no access token, sign in again");
        if (FacebookManager* fb = facebook()) {
            fb->showLoginScreen();
        }
        return;
    }
    GameManager::Instance().facebookIDMy = token->userId;
    // Dereferencing social is valid here: currentSocialToken gives no token when there is no
    // client, so having passed the token test also means the client exists.
    socialProfile_.start(*social, [this](const SocialProfileRequest::Outcome& outcome) {
        GameManager& gm = GameManager::Instance();
        if (outcome.name) {
            gm.nameMy = *outcome.name;
        }
        // Name and picture are judged apart. A name that arrived is kept, but without a picture
        // address the login stops here.
        if (!outcome.pictureUrl) {
            engine::logWarning("Social login: no profile picture (" + outcome.problem + ")");
            if (FacebookManager* fb = facebook()) {
                fb->loginFailed();
            }
            return;
        }
        gm.avatarMyUrl = *outcome.pictureUrl;
        // The first built-in avatar stands in until the picture is here.
        const engine::Sprite picture = gm.avatars.empty() ? engine::Sprite{} : gm.avatars.front();
        gm.avatarMy = picture;
        gm.facebookAvatar = picture;
        loadImageMy(gm.avatarMyUrl);
        // The picture download is not waited for. The flag chooses between adding the social
        // identity to the account already signed in and signing in with it.
        if (gm.LinkFbAccount) {
            LinkFacebookAccount();
        } else {
            LoginWithFacebook();
        }
    });
}

void PlayFabManager::LoginWithFacebook() {
    // Read again rather than passed in, because the token may have gone while the social profile
    // was being fetched.
    const auto token = currentSocialToken();
    if (!token) {
        if (FacebookManager* fb = facebook()) {
            fb->loginFailed();
        }
        return;
    }
    // The social id is copied from the token being sent, so the id stored on success belongs to
    // that token even if the client holds another one by then.
    login_ = backend()->LoginWithFacebook(
        {StaticStrings::PlayFabTitleID(), token->tokenString, true},
        [this, socialId = token->userId](const net::LoginResult& result) {
            socialLoginSucceeded(result, socialId);
        },
        [this](const net::BackendFailure& failure) {
            engine::logWarning("Error logging in player with custom ID: " + withDetails(failure));
            if (FacebookManager* fb = facebook()) {
                fb->loginFailed();
            }
        });
}

void PlayFabManager::socialLoginSucceeded(const net::LoginResult& result,
                                          const std::string& socialId) {
    GameManager& gm = GameManager::Instance();
    PlayFabId = result.PlayFabId;
    updateDisplayName();
    // These three values go to new and existing accounts alike. The player's name is added only
    // for a new account, further down.
    Map changes{{"LoggedType", std::string(login::kLoggedSocial)},
                {"FacebookID", socialId},
                {"PlayerAvatarUrl", gm.avatarMyUrl}};
    // A new account has no stored name to respect, so it takes the social name and picture at once
    // and skips the name read below.
    if (result.NewlyCreated) {
        setInitNewAccountData(true);
        write({{key(MyPlayerData::AvatarIndexKey), "fb"}});
        changes[key(MyPlayerData::PlayerName)] = gm.nameMy;
        write(changes);
        GetPhotonToken();
        return;
    }
    CheckIfFirstTitleLogin(PlayFabId, true);
    write(changes);
    // The stored name of an existing account is never replaced by the social one.
    nameRead_ = backend()->getUserData(
        PlayFabId,
        [this](const net::UserData& data) {
            GameManager& g = GameManager::Instance();
            if (auto it = data.find(MyPlayerData::PlayerName); it != data.end()) {
                g.nameMy = it->second;
            } else {
                // Reached only when the account has no stored name: it then takes the social name
                // and avatar, and the write is counted before the token is requested.
                write({{key(MyPlayerData::PlayerName), g.nameMy}, {"AvatarIndex", "fb"}});
            }
            GetPhotonToken();
        },
        [this](const std::string& message) {
            engine::logWarning("Data updated error " + message);
            // As with e-mail, an unreadable name does not stop the login.
            GetPhotonToken();
        });
}

void PlayFabManager::LinkFacebookAccount() {
    const auto token = currentSocialToken();
    if (!token) {
        if (FacebookManager* fb = facebook()) {
            fb->loginFailed();
        }
        return;
    }
    // The signed-in account stays the same, so PlayFabId is left alone and the answer carries
    // nothing to read.
    login_ = backend()->LinkFacebookAccount(
        {token->tokenString, true},
        [this, socialId = token->userId](const net::EmptyResult&) { linkSucceeded(socialId); },
        [this](const net::BackendFailure& failure) {
            engine::logWarning("Error linking facebook account: " + withDetails(failure));
            if (FacebookManager* fb = facebook()) {
                fb->loginFailed();
            }
        });
}

// Runs for an account that is already signed in, so it asks for no token and loads no scene.
// Markers, name, avatar and the new coin total go out in one write, and the menu's widgets are
// then changed by hand.
void PlayFabManager::linkSucceeded(const std::string& socialId) {
    GameManager& gm = GameManager::Instance();
    // Credited on every successful link.
    write({{"LoggedType", std::string(login::kLoggedSocial)},
           {"FacebookID", socialId},
           {"PlayerAvatarUrl", gm.avatarMyUrl},
           {key(MyPlayerData::PlayerName), gm.nameMy},
           {key(MyPlayerData::AvatarIndexKey), "fb"},
           {key(MyPlayerData::CoinsKey),
            std::to_string(profile().GetCoins() + StaticStrings::CoinsForLinkToFacebook)}});
    if (gm.menuAvatarImage) {
        gm.menuAvatarImage->sprite = gm.facebookAvatar;
    }
    if (gm.menuNameText) {
        gm.menuNameText->text = gm.nameMy;
    }
    if (gm.FacebookLinkButton) {
        gm.FacebookLinkButton->SetActive(false);
    }
}

// ---- after every login -------------------------------------------------------------------------

void PlayFabManager::updateDisplayName() {
    // The friend list finds a friend's id by this name.
    displayName_ = backend()->UpdateUserTitleDisplayName(
        {PlayFabId},
        [](const net::UpdateUserTitleDisplayNameResult&) {
            // The outcome is only logged and is not counted in unsettled_, so the display name
            // never holds up the menu.
            engine::logInfo("Title Display name updated successfully");
        },
        [](const net::BackendFailure& failure) {
            engine::logWarning("Title Display name updated error: " + failure.name);
        });
}

void PlayFabManager::CheckIfFirstTitleLogin(const std::string& id, bool fb) {
    // Counted before the request is sent, so the profile read cannot slip in ahead of the check.
    ++unsettled_;
    firstLogin_ = backend()->getUserData(
        id,
        [this, fb](const net::UserData& data) {
            if (!data.contains(MyPlayerData::TitleFirstLoginKey)) {
                engine::logInfo("First login for this title. Set initial data");
                // Must come before settled(). With only this check open the count goes 1, 2 when
                // the initial data is sent, 1 when the check settles, and 0 when that write
                // answers. Settling first would reach 0 early and could start the read before the
                // data is written.
                setInitNewAccountData(fb);
            }
            settled();
        },
        [this](const std::string& message) {
            // A failed check settles too; otherwise the count would never reach zero and the
            // loading screen would stay.
            engine::logWarning("Data updated error " + message);
            settled();
        });
}

void PlayFabManager::write(const MyPlayerData::Map& changes) {
    // Once the profile is loaded, changes go through it and are not counted, as no read is waiting
    // for them.
    if (profile().hasData()) {
        profile().UpdateUserData(changes);
        return;
    }
    // Before the profile is loaded: the read for the menu waits for this write, so the menu
    // shows what the login wrote.
    ++unsettled_;
    // A login can have several writes open at once, so each request is kept in the list instead of
    // one member that the next would overwrite. Success and failure both settle, so a failed write
    // delays the menu but does not block it.
    loginWrites_.push_back(backend()->updateUserData(
        net::UserData(changes.begin(), changes.end()), [this] { settled(); },
        [this](const std::string& /*message*/) { settled(); }));
}

void PlayFabManager::settled() {
    // A returning guest opens a check and a write, so the count is 2. If the token comes now,
    // readWhenSettled_ is set; the answers bring the count to 1 and then 0, and the read starts.
    // If the count reaches 0 before the token, nothing happens here and the token's answer starts
    // the read itself. Clearing the flag first keeps it to one read.
    if (--unsettled_ == 0 && readWhenSettled_) {
        readWhenSettled_ = false;
        getPlayerDataRequest();
    }
}

void PlayFabManager::GetPhotonToken() {
    // The app id is trimmed so that stray blanks or a line break around it are not sent as part of
    // the id.
    token_ = backend()->GetPhotonAuthenticationToken(
        {trimmed(StaticStrings::PhotonAppID())},
        [this](const net::GetPhotonAuthenticationTokenResult& result) {
            OnPhotonAuthenticationSuccess(result.PhotonCustomAuthenticationToken);
        },
        [this](const net::BackendFailure& failure) {
            engine::logWarning("Playfab Error: " + failure.message);
            // Waiting on the loading screen would never end.
            if (FacebookManager* fb = facebook()) {
                fb->loginFailed();
            }
        });
}

void PlayFabManager::OnPhotonAuthenticationSuccess(const std::string& token) {
    // Rooms and chat get identical settings, so PlayFabId must already hold the account's id when
    // the token arrives.
    const net::ConnectSettings settings{roomsAddress, PlayFabId, token, kGameVersion};
    if (listenedRooms_ != nullptr) {
        listenedRooms_->connect(settings);
    }
    authToken = token;
    // The rooms connection and the profile read run side by side; loadSceneMenu brings them
    // together again.
    if (unsettled_ > 0) {
        readWhenSettled_ = true;
    } else {
        getPlayerDataRequest();
    }
    // Chat is optional, and the menu does not wait for it.
    if (auto* chat = app().service<net::ChatClient>()) {
        chat->connect(settings);
    }
}

void PlayFabManager::getPlayerDataRequest() {
    playerData_ = backend()->getUserData(
        PlayFabId,
        [this](net::UserData data) {
            // The read starts only when the count is zero, so these requests have all answered and
            // can be dropped. Doing it in settled() would destroy a request from inside its own
            // callback.
            loginWrites_.clear();
            // From here write() finds a loaded profile and sends changes through it rather than
            // counting them.
            GameManager::Instance().myPlayerData =
                MyPlayerData(Map(data.begin(), data.end()), true);
            loadSceneMenu();
        },
        [this](const std::string& message) {
            engine::logWarning("Data updated error " + message);
            if (FacebookManager* fb = facebook()) {
                fb->loginFailed();
            }
        });
}

void PlayFabManager::loadSceneMenu() {
    // Checks every 0.1 s and schedules itself again until the rooms client is connected and in the
    // lobby: a lobby reached after 0.25 s is seen by the third check, at about 0.3 s. There is no
    // limit on the tries; onDisconnected cancels the wait by this same name when the login fails.
    Invoke("loadSceneMenu", 0.1f, [this] {
        if (listenedRooms_ != nullptr && listenedRooms_->isConnected() &&
            listenedRooms_->inLobby()) {
            app().scenes().LoadScene(menuScene);
        } else {
            loadSceneMenu();
        }
    });
}

void PlayFabManager::onConnected() {
    // loadSceneMenu tests inLobby(), so without this join the menu would never load.
    if (listenedRooms_ != nullptr) {
        listenedRooms_->joinLobby();
    }
}

void PlayFabManager::onDisconnected(net::DisconnectCause cause, net::ErrorCode /*code*/) {
    // A disconnect this side asked for is no loss. The flag covers the one switchUser makes,
    // whatever cause is reported for it, so that a switch cannot start a second one.
    if (cause == net::DisconnectCause::ClientDisconnect || switching_) {
        return;
    }
    engine::logWarning("Rooms connection lost");
    if (app().scenes().activeSceneName() == "Login") {
        // Still signing in: a failed login, not a lost session; signing in again by itself
        // would only fail again.
        CancelInvoke("loadSceneMenu");
        if (FacebookManager* fb = facebook()) {
            fb->loginFailed();
        }
        return;
    }
    // Past the login scene the session cannot go on without its rooms connection, so everything is
    // reset and the login scene takes over.
    switchUser();
}

// ---- profile writes --------------------------------------------------------------------------

void PlayFabManager::setInitNewAccountData(bool fb) {
    const auto initial = MyPlayerData::InitialUserData(fb);
    // Goes through write(), so during a login it is counted and the profile read waits for it.
    write(Map(initial.begin(), initial.end()));
}

void PlayFabManager::addCoinsRequest(int count) {
    // The stored value is a total, not a difference: with 300 coins and a count of 50 it writes
    // "350". It starts from the loaded profile, so that must be there first.
    write({{key(MyPlayerData::CoinsKey), std::to_string(profile().GetCoins() + count)}});
}

void PlayFabManager::updateBoughtChats(int index) {
    // Starts from what the profile already lists, because the write sets the key's whole value
    // rather than adding to it. The emoji version works the same way.
    write({{key(MyPlayerData::ChatsKey), MyPlayerData::withItem(profile().GetChats(), index)}});
}

void PlayFabManager::UpdateBoughtEmojis(int index) {
    write({{key(MyPlayerData::EmojiKey), MyPlayerData::withItem(profile().GetEmoji(), index)}});
}

void PlayFabManager::ChangeDiceIndexRequest(int n) {
    // Stored as decimal text, the form getOpponentData parses when another player's device reads
    // this profile.
    write({{key(MyPlayerData::DiceIndexKey), std::to_string(n)}});
}

void PlayFabManager::ChangePuckIndexRequest(int n) {
    write({{key(MyPlayerData::PuckIndexKey), std::to_string(n)}});
}

// ---- opponents -------------------------------------------------------------------------------

void PlayFabManager::readOpponentProfile(int index, const std::string& id) {
    if (index < 0 || index >= GameManager::kOpponentSlots) {
        return;
    }
    // Each slot has its own request, so reading one opponent leaves the others' reads alone. The
    // id travels with the answer so that opponentPictureLoaded can tell whether the slot still
    // belongs to that player.
    opponents_[static_cast<std::size_t>(index)] = backend()->getUserData(
        id,
        [this, index, id](const net::UserData& data) {
            const auto loggedType = data.find("LoggedType");
            // Returning here means the opponent is never reported as joined.
            if (loggedType == data.end()) {
                engine::logWarning("ERROR");
                return;
            }
            const auto name = data.find(MyPlayerData::PlayerName);
            // A non-social account must have a name to go on. A social one without a name
            // continues and gets the default name in getOpponentData.
            if (loggedType->second != login::kLoggedSocial) {
                if (name == data.end()) {
                    engine::logWarning("ERROR");
                    return;
                }
                GameManager::Instance().opponentsNames[static_cast<std::size_t>(index)] =
                    name->second;
            }
            const auto avatar = data.find(MyPlayerData::AvatarIndexKey);
            const bool fbAvatar = avatar != data.end() && avatar->second == "fb";
            // Stays 0 when there is no avatar entry or its text is not a number, because
            // from_chars leaves its target unchanged on failure. "7" gives 7, and "fb" is never
            // parsed.
            int avatarIndex = 0;
            if (!fbAvatar && avatar != data.end()) {
                std::from_chars(avatar->second.data(),
                                avatar->second.data() + avatar->second.size(), avatarIndex);
            }
            getOpponentData(data, index, fbAvatar, avatarIndex, id);
        },
        [](const std::string& message) { engine::logWarning("Get user data error: " + message); });
}

void PlayFabManager::getOpponentData(const net::UserData& data, int index, bool fbAvatar,
                                     int avatarIndex, const std::string& id) {
    GameManager& gm = GameManager::Instance();
    const auto slot = static_cast<std::size_t>(index);
    const auto name = data.find(MyPlayerData::PlayerName);
    gm.opponentsNames[slot] = name != data.end() ? name->second : "Guest857643";
    // A missing or unreadable value leaves the slot's number as it was, again because from_chars
    // writes only on success.
    const auto readInt = [&data](std::string_view k, int& into) {
        if (auto it = data.find(k); it != data.end()) {
            std::from_chars(it->second.data(), it->second.data() + it->second.size(), into);
        }
    };
    readInt(MyPlayerData::PuckIndexKey, gm.opponentsPawnSpriteIndex[slot]);
    readInt(MyPlayerData::DiceIndexKey, gm.opponentsDiceSpriteIndex[slot]);
    readInt(MyPlayerData::SubscriptionStatusKey, gm.opponentsSubscribedStatus[slot]);
    if (const auto url = data.find("PlayerAvatarUrl"); fbAvatar && url != data.end()) {
        // Returns without reporting the opponent: that happens when the download has succeeded or
        // failed.
        loadImageOpponent(url->second, index, id);
        return;
    }
    // A social avatar without an address gets the first built-in avatar.
    if (fbAvatar || avatarIndex < 0 || static_cast<std::size_t>(avatarIndex) >= gm.avatars.size()) {
        // Covers an index outside the list too: with 4 avatars, -1 and 4 become 0 while 3 is kept.
        // An empty list is caught below by using an empty sprite.
        avatarIndex = 0;
    }
    opponentPictureLoaded(index, id,
                          gm.avatars.empty() ? engine::Sprite{}
                                             : gm.avatars[static_cast<std::size_t>(avatarIndex)]);
}

void PlayFabManager::opponentPictureLoaded(int index, const std::string& id,
                                           const engine::Sprite& picture) {
    // Built-in and downloaded pictures both end here, so the slot checks and the arrival report
    // exist once.
    GameManager& gm = GameManager::Instance();
    if (index < 0 || index >= GameManager::kOpponentSlots) {
        return;
    }
    const auto slot = static_cast<std::size_t>(index);
    // A picture that arrives after its player left fills nobody's place.
    if (gm.opponentsIDs[slot] != id) {
        return;
    }
    // Stored before the report, so a listener that reads the slot finds the picture in place.
    gm.opponentsAvatars[slot] = picture;
    if (onOpponentJoined) {
        onOpponentJoined(index, id);
    }
}

// ---- pictures --------------------------------------------------------------------------------

void PlayFabManager::loadImageMy(const std::string& url) {
    auto* downloads = app().service<engine::PictureDownloads>();
    if (downloads == nullptr) {
        return;
    }
    downloads->load(url, this, [url](const engine::PictureResult& result) {
        GameManager& gm = GameManager::Instance();
        // The address is compared because another login may have changed it during the download; a
        // late picture for the old address is ignored.
        if (!result.ok() || gm.avatarMyUrl != url) {
            return; // the built-in avatar stays
        }
        const engine::Sprite standIn = gm.facebookAvatar;
        gm.facebookAvatar = result.sprite;
        // Before the profile is read its constructor picks the social picture itself.
        const bool socialChosen =
            !gm.myPlayerData.hasData() || gm.myPlayerData.GetAvatarIndex() == "fb";
        if (socialChosen && gm.avatarMy == standIn) {
            gm.avatarMy = result.sprite;
        }
        if (gm.menuAvatarImage && gm.menuAvatarImage->sprite == standIn && socialChosen) {
            gm.menuAvatarImage->sprite = result.sprite;
        }
    });
}

void PlayFabManager::loadImageOpponent(const std::string& url, int index, const std::string& id) {
    // Every outcome goes through this function, because an opponent counts as joined only once a
    // picture is reported. The choice falls from the given picture to built-in avatar 0, and to an
    // empty sprite when there are no avatars.
    const auto report = [this, index, id](const engine::Sprite& picture) {
        const GameManager& gm = GameManager::Instance();
        opponentPictureLoaded(index, id,
                              !picture.empty()     ? picture
                              : gm.avatars.empty() ? engine::Sprite{}
                                                   : gm.avatars.front());
    };
    auto* downloads = app().service<engine::PictureDownloads>();
    if (downloads == nullptr) {
        report({});
        return;
    }
    downloads->load(url, this, [report](const engine::PictureResult& result) {
        report(result.ok() ? result.sprite : engine::Sprite{});
    });
}

// ---- leaving ---------------------------------------------------------------------------------

void PlayFabManager::DisconnecteFromPhoton() {
    if (listenedRooms_ != nullptr) {
        listenedRooms_->disconnect();
    }
}

void PlayFabManager::switchUser() {
    // Set before any connection is closed, because disconnecting can bring onDisconnected back
    // into this object.
    switching_ = true;
    GameManager& gm = GameManager::Instance();
    if (auto* chat = app().service<net::ChatClient>()) {
        chat->disconnect();
    }
    DisconnecteFromPhoton();
    if (net::BackendClient* b = backend()) {
        b->forgetSession();
    }
    // This manager was marked in Awake to survive scene loads, so loading the login scene would
    // not remove it; it is destroyed here by hand, and its open requests go with it.
    for (engine::GameObject* object :
         {gm.facebookManager ? gm.facebookManager->gameObject() : nullptr, gm.connectionLost.get(),
          gameObject()}) {
        if (object != nullptr) {
            app().destroy(object);
        }
    }
    gm.avatarMy = {};
    gm.logged = false;
    gm.resetAllData();
    // With no loaded profile, write() goes back to counting, so the next login's read again waits
    // for that login's writes.
    gm.myPlayerData = MyPlayerData(); // the next login reads it again
    // The stored login markers stay: the login scene signs in the same way again.
    app().scenes().LoadScene("Login");
}
