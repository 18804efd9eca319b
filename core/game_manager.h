#pragma once
// The app-wide game state: the local player, the chosen variant and table, the opponent slots,
// the seats of the running match, and the long-lived components that register here.

#include "core/enums.h"
#include "core/my_player_data.h"
#include "platform/engine/ref.h"
#include "platform/engine/ui/image.h"
#include "platform/net/rooms_client.h"

#include <memory>
#include <string>
#include <vector>

class IMiniGame;
class PlayerObject;
class PlayFabManager;
class FacebookManager;
class FacebookFriendsMenu;
class ControlAvatars;
class InitMenuScript;

namespace engine {
class GameObject;
class Text;
} // namespace engine

namespace net {
class ChatClient;
}

/// State that outlives a scene. One per device: reached through Instance().
class GameManager {
public:
    /// The current device's GameManager, created on first use.
    static GameManager& Instance();

    /// Returns the match-related fields to their reset values.
    void resetAllData();
    /// Clears what one turn leaves behind.
    void resetTurnVariables();

    static constexpr int kOpponentSlots = 3;

    int readyPlayersCount = 1;
    std::vector<int> botDiceValues;
    std::vector<float> botDelays;
    bool needToKillOpponentToEnterHome = false;
    /// Seats in the common seat order; the index is the player index of every rule and event.
    std::vector<std::shared_ptr<PlayerObject>> playerObjects;
    std::shared_ptr<PlayerObject> currentPlayer;
    engine::Sprite facebookAvatar;
    /// The built-in avatar pictures by index (filled by the login scene).
    std::vector<engine::Sprite> avatars;
    MyPlayerData myPlayerData;
    std::string privateRoomID;
    std::string GameScene = "GameScene";
    std::vector<engine::Sprite> opponentsAvatars = std::vector<engine::Sprite>(kOpponentSlots);
    std::vector<std::string> opponentsNames = std::vector<std::string>(kOpponentSlots);
    /// An empty entry is a free slot.
    std::vector<std::string> opponentsIDs = std::vector<std::string>(kOpponentSlots);
    std::vector<int> opponentsPawnSpriteIndex = std::vector<int>(kOpponentSlots, 0);
    std::vector<int> opponentsDiceSpriteIndex = std::vector<int>(kOpponentSlots, 0);
    std::vector<int> opponentsSubscribedStatus = std::vector<int>(kOpponentSlots, 0);
    /// The local player's own pawn skin, taken from the loaded profile.
    int opponentsPawnSpriteIndexMy = 0;
    int requiredPlayers = 4;
    int firstPlayerInGame = 0;
    int readyPlayers = 0;
    int currentPlayersCount = 0;
    bool offlineMode = false;
    int myPlayerIndex = 0;
    float playerTime = 20.0f;
    bool LinkFbAccount = false;
    bool stopTimer = false;
    bool logged = false;
    std::vector<std::string> friendsIDForStatus;
    std::vector<std::vector<std::string>> friendsStatuses;
    std::string nameMy;
    engine::Sprite avatarMy;
    std::string avatarMyUrl;
    std::string facebookIDMy;
    engine::Sprite avatarOpponent;
    bool playerDisconnected = false;
    bool roomOwner = false;
    bool opponentDisconnected = false;
    bool opponentActive = true;
    /// The board game of the running match scene; empty once that scene is gone.
    engine::Ref<IMiniGame> miniGame;
    std::string invitationID;
    /// Backend id of the friend being challenged from the table list.
    std::string challengedFriendID;
    bool isMyTurn = false;
    MyGameMode mode = MyGameMode::Classic;
    MyGameType type = MyGameType::TwoPlayer;
    bool diceShot = false;
    bool gameSceneStarted = false;
    /// A room event that reached the device before its match scene listened.
    struct EarlyMatchEvent {
        std::uint8_t code = 0;
        net::EventContent content;
        int sender = -1;
    };
    /// A private match starts once two devices are ready, so the others' first rolls may reach
    /// a slower device before its match scene exists: the rooms manager keeps what comes after
    /// the start until the match scene listens, and the match scene plays it first.
    std::vector<EarlyMatchEvent> earlyMatchEvents;
    bool matchSceneListening = false;
    bool PlayingWithBot = false;
    int tableNumber = 0;
    bool inviteFriendActivated = false;
    int payoutCoins = 15000000;
    /// A local match that charges `payoutCoins` and pays prizes as a table does.
    bool stakedLocalMatch = false;
    /// The match charges the stake and pays prizes: every online match and a staked local one.
    bool playsForCoins() const { return !offlineMode || stakedLocalMatch; }
    bool JoinedByID = false;
    bool DidNotQuit = false;

    // Registered by long-lived components when they start; empty until then, and again once
    // the registered object or component is destroyed.
    engine::Ref<PlayFabManager> playfabManager;
    engine::Ref<FacebookManager> facebookManager;
    engine::Ref<FacebookFriendsMenu> facebookFriendsMenu;
    engine::Ref<ControlAvatars> controlAvatars;
    engine::Ref<engine::GameObject> connectionLost;
    /// Not an engine object: held weakly, so it may be dropped by whoever owns it.
    std::weak_ptr<net::ChatClient> chatClient;
    engine::Ref<InitMenuScript> initMenuScript;
    engine::Ref<engine::GameObject> invitationDialog;
    engine::Ref<engine::GameObject> friendButtonMenu;
    engine::Ref<engine::GameObject> smallMenu;
    /// The main menu's own avatar and name displays.
    engine::Ref<engine::Image> menuAvatarImage;
    engine::Ref<engine::Text> menuNameText;
    engine::Ref<engine::GameObject> FacebookLinkButton;
    engine::Ref<engine::GameObject> dialog;
    engine::Ref<engine::GameObject> matchPlayerObject;
    engine::Ref<engine::GameObject> backButtonMatchPlayers;
    engine::Ref<engine::GameObject> tablesCanvas;
    engine::Ref<engine::GameObject> MatchPlayersCanvas;
    engine::Ref<engine::Text> coinsTextMenu;
    engine::Ref<engine::Text> coinsTextShop;
};
