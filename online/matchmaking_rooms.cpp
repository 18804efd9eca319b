#include "online/matchmaking_rooms.h"

#include "core/enums.h"
#include "core/game_manager.h"
#include "core/static_strings.h"
#include "online/bot_moves.h"
#include "online/computer_opponent.h"
#include "online/match_key.h"
#include "online/matchmaking_view.h"
#include "platform/engine/app.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene_manager.h"

#include <algorithm>
#include <limits>

namespace {

constexpr float kLobbyPollSeconds = 0.05f;
constexpr float kStartDelaySeconds = 3.f;
constexpr int kPrivateRoomSeats = 4;

/// Seconds without a frame after which a searching or playing device is taken for one that left
/// the app. The game's short time-out is shorter than the slowest frames of a slow device
/// (loading the match scene and drawing it for the first time), which are work in the
/// foreground and must not cost the player his seat the way leaving the app does.
constexpr double kShortestAwaySeconds = 3.0;

double shortBackgroundTimeout() {
    return std::max<double>(StaticStrings::photonDisconnectTimeout, kShortestAwaySeconds);
}

constexpr uint8_t code(EnumPhoton event) {
    return static_cast<uint8_t>(event);
}

} // namespace

MatchmakingRooms::MatchmakingRooms(net::RoomsClient& rooms) : rooms_(rooms) {}

void MatchmakingRooms::Start() {
    rooms_.addListener(*this);
    handlerId_ = rooms_.addEventHandler([this](uint8_t c, const net::EventContent& content,
                                               int sender) { onRoomEvent(c, content, sender); });
}

void MatchmakingRooms::OnDestroy() {
    rooms_.removeListener(*this);
    if (handlerId_ >= 0) {
        rooms_.removeEventHandler(handlerId_);
    }
}

bool MatchmakingRooms::isPrivate() const {
    return GameManager::Instance().type == MyGameType::Private;
}

void MatchmakingRooms::closeRoom() {
    rooms_.setRoomOpen(false);
    rooms_.setRoomVisible(false);
}

void MatchmakingRooms::JoinRoomAndStartGame() {
    // Requests wait for the lobby; after a room the client is outside it until it rejoins.
    if (!rooms_.inLobby()) {
        if (rooms_.state() == net::ClientState::Connected) {
            rooms_.joinLobby();
        }
        Invoke("JoinRoomAndStartGame", kLobbyPollSeconds, [this] { JoinRoomAndStartGame(); });
        return;
    }
    const GameManager& gm = GameManager::Instance();
    // A searching player who leaves the app drops out rather than holding a seat.
    rooms_.setBackgroundTimeout(shortBackgroundTimeout());
    randomJoinPending_ = true;
    rooms_.joinRandomRoom({{"m", matchKey(gm.mode, gm.type, gm.payoutCoins)}});
}

void MatchmakingRooms::CreatePrivateRoom() {
    if (!rooms_.inLobby()) {
        if (rooms_.state() == net::ClientState::Connected) {
            rooms_.joinLobby();
        }
        Invoke("CreatePrivateRoom", kLobbyPollSeconds, [this] { CreatePrivateRoom(); });
        return;
    }
    GameManager& gm = GameManager::Instance();
    gm.JoinedByID = false;
    // The creator may be sharing the code from another app meanwhile.
    rooms_.setBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
    net::RoomOptions options;
    options.maxPlayers = kPrivateRoomSeats;
    options.customRoomProperties = {{"pc", gm.payoutCoins}};
    options.customRoomPropertiesForLobby = {"pc"};
    rooms_.createRoom(drawPrivateRoomCode(app().random()), options);
}

void MatchmakingRooms::JoinByRoomID(const std::string& code, int coins) {
    GameManager& gm = GameManager::Instance();
    gm.JoinedByID = true;
    gm.payoutCoins = 0;
    rooms_.setBackgroundTimeout(shortBackgroundTimeout());
    const std::vector<net::RoomInfo>& list = rooms_.roomList();
    engine::logInfo("Rooms count: " + std::to_string(list.size()));
    if (list.empty()) {
        engine::logInfo("no rooms!");
    }
    for (const net::RoomInfo& room : list) {
        if (room.name != code) {
            continue;
        }
        const auto pc = room.customProperties.find("pc");
        const int32_t* stake =
            pc == room.customProperties.end() ? nullptr : std::get_if<int32_t>(&pc->second);
        if (stake != nullptr) {
            gm.payoutCoins = *stake;
            if (coins >= gm.payoutCoins) {
                rooms_.joinRoom(room.name);
            }
        } else {
            // A room without a stake is no private table: nobody can afford it.
            gm.payoutCoins = std::numeric_limits<int32_t>::max();
        }
        if (view != nullptr) {
            view->startPrivateGame(gm.payoutCoins);
        }
        return;
    }
    if (view != nullptr) {
        view->showFailedToJoin();
    }
}

void MatchmakingRooms::cancelMatching() {
    Invoke("cancelMatching", kStartDelaySeconds, [this] {
        const GameManager& gm = GameManager::Instance();
        engine::logInfo("Length: " + std::to_string(rooms_.players().size() - 1));
        // Once someone has joined, or computer opponents are on their way, the match goes on.
        if (rooms_.players().size() > 1 || gm.PlayingWithBot || gm.gameSceneStarted) {
            return;
        }
        if (rooms_.inRoom()) {
            rooms_.leaveRoom();
        }
        if (view != nullptr) {
            view->closeScreen();
        }
        engine::logInfo("Timeout 2");
    });
}

void MatchmakingRooms::CancelWaitingForPlayer() {
    if (rooms_.inRoom()) {
        rooms_.leaveRoom();
    }
    if (view != nullptr) {
        view->closeScreen();
    }
}

bool MatchmakingRooms::searching() const {
    const net::ClientState state = rooms_.state();
    return state == net::ClientState::Joining || state == net::ClientState::InRoom ||
           state == net::ClientState::Leaving || IsInvoking("JoinRoomAndStartGame") ||
           IsInvoking("CreatePrivateRoom");
}

void MatchmakingRooms::onJoinedLobby() {}

void MatchmakingRooms::onCreatedRoom() {
    GameManager& gm = GameManager::Instance();
    roomOwner_ = true;
    gm.roomOwner = true;
    gm.currentPlayersCount = 1;
}

void MatchmakingRooms::onJoinedRoom() {
    GameManager& gm = GameManager::Instance();
    randomJoinPending_ = false;
    const net::Properties& props = rooms_.roomProperties();
    if (const auto bt = props.find("bt"); bt != props.end()) {
        if (const auto* text = std::get_if<std::string>(&bt->second)) {
            extractBotMoves(*text);
        }
    }
    gm.firstPlayerInGame = 0;
    if (const auto fp = props.find("fp"); fp != props.end()) {
        if (const auto* seat = std::get_if<int32_t>(&fp->second)) {
            // A seat outside the table would leave nobody to move first.
            if (*seat >= 0 && *seat < gm.requiredPlayers) {
                gm.firstPlayerInGame = *seat;
            }
        }
    }
    gm.currentPlayersCount = 1;
    if (isPrivate() && roomOwner_) {
        // The room's name is known once it is joined.
        gm.privateRoomID = rooms_.roomName();
        if (view != nullptr) {
            view->showRoomCode(gm.privateRoomID);
        }
    }
    if (isPrivate() && view != nullptr) {
        view->showCancelButton();
    }
    const std::vector<net::Player>& members = rooms_.players();
    if (members.size() == 1) {
        gm.roomOwner = true;
        WaitForNewPlayer();
    } else if (static_cast<int>(members.size()) >= gm.requiredPlayers) {
        closeRoom();
    }
    if (roomOwner_) {
        return;
    }
    if (view != nullptr) {
        view->hideBackButton();
    }
    for (const net::Player& member : members) {
        if (member.actorNumber != rooms_.localActorNumber()) {
            takeSlot(member.nickName);
        }
    }
}

void MatchmakingRooms::takeSlot(const std::string& id) {
    GameManager& gm = GameManager::Instance();
    if (slotOf(gm.opponentsIDs, id) >= 0) {
        return; // already seated here
    }
    const int slot = firstFreeSlot(gm.opponentsIDs);
    if (!gm.opponentsIDs[static_cast<std::size_t>(slot)].empty()) {
        engine::logWarning("no free opponent slot for " + id);
        return;
    }
    gm.opponentsIDs[static_cast<std::size_t>(slot)] = id;
    if (readOpponentProfile) {
        readOpponentProfile(slot, id);
    } else {
        PlayerJoined(slot, id);
    }
}

void MatchmakingRooms::PlayerJoined(int slot, const std::string& id) {
    GameManager& gm = GameManager::Instance();
    // A profile that arrives after its player left, or a stale slot, counts nobody.
    if (slot < 0 || slot >= GameManager::kOpponentSlots ||
        gm.opponentsIDs[static_cast<std::size_t>(slot)] != id ||
        counted_[static_cast<std::size_t>(slot)]) {
        return;
    }
    counted_[static_cast<std::size_t>(slot)] = true;
    ++gm.currentPlayersCount;
    if (view != nullptr) {
        view->showOpponent(slot);
    }
    if (!rooms_.isMasterClient()) {
        return;
    }
    if (gm.currentPlayersCount >= gm.requiredPlayers) {
        StartGame();
    } else {
        WaitForNewPlayer();
    }
}

void MatchmakingRooms::onCreateRoomFailed(net::ErrorCode /*code*/, const std::string& message) {
    engine::logWarning("room creation failed: " + message);
    // A taken code gets a new one; a public table goes back to random matchmaking.
    if (isPrivate()) {
        CreatePrivateRoom();
    } else {
        JoinRoomAndStartGame();
    }
}

void MatchmakingRooms::onJoinRoomFailed(net::ErrorCode /*code*/, const std::string& message) {
    GameManager& gm = GameManager::Instance();
    if (randomJoinPending_) {
        randomJoinPending_ = false;
        net::RoomOptions options;
        options.maxPlayers = gm.requiredPlayers;
        options.customRoomProperties = {
            {"m", matchKey(gm.mode, gm.type, gm.payoutCoins)},
            {"bt", generateBotMoves(app().random(), gm.playerTime)},
            {"fp", app().random().range(0, gm.requiredPlayers)},
        };
        options.customRoomPropertiesForLobby = {"m"};
        rooms_.createRoom(std::nullopt, options);
        return;
    }
    engine::logWarning("join failed: " + message);
    if (!isPrivate()) {
        JoinRoomAndStartGame();
        return;
    }
    rooms_.setBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
    if (view != nullptr) {
        view->showFailedToJoin();
    }
}

void MatchmakingRooms::onLeftRoom() {
    // Outside a room the menu may idle between frames; only a search drops out quickly.
    rooms_.setBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
    roomOwner_ = false;
    GameManager& gm = GameManager::Instance();
    gm.roomOwner = false;
    gm.resetAllData();
    counted_ = {};
    CancelInvoke();
}

void MatchmakingRooms::onPlayerEntered(const net::Player& player) {
    CancelInvoke("StartGameWithBots");
    if (static_cast<int>(rooms_.players().size()) >= GameManager::Instance().requiredPlayers) {
        closeRoom();
    }
    if (view != nullptr) {
        view->setStartUsable(true);
    }
    takeSlot(player.nickName);
}

void MatchmakingRooms::onPlayerLeft(const net::Player& player) {
    GameManager& gm = GameManager::Instance();
    gm.opponentDisconnected = true;
    if (gm.gameSceneStarted) {
        return; // the match handles a leaving seat
    }
    if (view != nullptr) {
        view->setStartUsable(rooms_.players().size() > 1);
    }
    const int slot = slotOf(gm.opponentsIDs, player.nickName);
    if (slot < 0) {
        return;
    }
    const auto at = static_cast<std::size_t>(slot);
    gm.opponentsIDs[at].clear();
    gm.opponentsNames[at].clear();
    gm.opponentsAvatars[at] = {};
    if (counted_[at]) {
        counted_[at] = false;
        --gm.currentPlayersCount;
    }
    if (view != nullptr) {
        view->clearOpponent(slot);
    }
}

void MatchmakingRooms::onMasterClientSwitched(const net::Player& newMaster) {
    if (!GameManager::Instance().gameSceneStarted && isPrivate()) {
        // A private room ends with its creator.
        rooms_.leaveRoom();
        if (view != nullptr) {
            view->showFailedToJoin();
        }
        return;
    }
    if (newMaster.nickName == rooms_.userId()) {
        WaitForNewPlayer();
    }
}

void MatchmakingRooms::WaitForNewPlayer() {
    if (!rooms_.isMasterClient() || isPrivate()) {
        return;
    }
    CancelInvoke("StartGameWithBots");
    Invoke("StartGameWithBots", StaticStrings::WaitTimeUntilStartWithBots,
           [this] { StartGameWithBots(); });
}

void MatchmakingRooms::StartGameWithBots() {
    if (!rooms_.isMasterClient() || GameManager::Instance().gameSceneStarted) {
        return;
    }
    if (static_cast<int>(rooms_.players().size()) < GameManager::Instance().requiredPlayers) {
        LoadBots();
    }
}

void MatchmakingRooms::LoadBots() {
    GameManager::Instance().PlayingWithBot = true;
    if (rooms_.isMasterClient()) {
        closeRoom();
        Invoke("AddBots", kStartDelaySeconds, [this] { AddBots(); });
    } else {
        AddBots();
    }
}

void MatchmakingRooms::AddBots() {
    const GameManager& gm = GameManager::Instance();
    if (static_cast<int>(rooms_.players().size()) >= gm.requiredPlayers) {
        return;
    }
    if (rooms_.isMasterClient()) {
        rooms_.raiseEvent(code(EnumPhoton::StartWithBots), std::monostate{});
    }
    for (int slot = 0; slot <= gm.requiredPlayers - 2; ++slot) {
        if (gm.opponentsIDs[static_cast<std::size_t>(slot)].empty()) {
            const float wait = static_cast<float>(slot) + app().random().range(0.f, 0.9f);
            Invoke("AddBot" + std::to_string(slot), wait, [this, slot] { AddBot(slot); });
        }
    }
}

void MatchmakingRooms::AddBot(int slot) {
    GameManager& gm = GameManager::Instance();
    const auto at = static_cast<std::size_t>(slot);
    // A human who took the slot meanwhile keeps it.
    if (!gm.opponentsIDs[at].empty()) {
        return;
    }
    const ComputerOpponent bot =
        drawComputerOpponent(slot, static_cast<int>(avatars.size()), app().random());
    if (!avatars.empty()) {
        gm.opponentsAvatars[at] = avatars[static_cast<std::size_t>(bot.avatarIndex)];
    }
    gm.opponentsIDs[at] = bot.id;
    gm.opponentsNames[at] = bot.name;
    gm.opponentsPawnSpriteIndex[at] = 0;
    gm.opponentsDiceSpriteIndex[at] = 0;
    gm.opponentsSubscribedStatus[at] = 0;
    PlayerJoined(slot, bot.id);
}

void MatchmakingRooms::StartGame() {
    closeRoom();
    CancelInvoke("StartGameWithBots");
    Invoke("startGameScene", kStartDelaySeconds, [this] { startGameScene(); });
}

void MatchmakingRooms::startGameScene() {
    const GameManager& gm = GameManager::Instance();
    if (gm.currentPlayersCount >= gm.requiredPlayers || isPrivate()) {
        // This device too starts when its start comes back: in the server's order, a player who
        // left just before it is gone on every device, and one who leaves after it has a seat
        // in every device's match. Loading at once would let this device alone keep him.
        rooms_.raiseEvent(code(isPrivate() ? EnumPhoton::BeginPrivateGame : EnumPhoton::StartGame),
                          std::monostate{}, net::EventReceivers::All);
    } else {
        WaitForNewPlayer(); // someone left during the start delay
    }
}

void MatchmakingRooms::LoadGameScene() {
    GameManager& gm = GameManager::Instance();
    gm.GameScene = "GameScene";
    if (gm.gameSceneStarted) {
        return;
    }
    gm.gameSceneStarted = true;
    gm.earlyMatchEvents.clear();
    gm.matchSceneListening = false;
    if (loadScene) {
        loadScene(gm.GameScene);
    } else {
        app().scenes().LoadScene(gm.GameScene);
    }
}

void MatchmakingRooms::onRoomEvent(uint8_t c, const net::EventContent& content, int sender) {
    // Room events carry no content; whatever comes along is ignored.
    switch (static_cast<EnumPhoton>(c)) {
    case EnumPhoton::BeginPrivateGame:
    case EnumPhoton::StartGame:
        if (sender == rooms_.masterActorNumber()) {
            LoadGameScene();
        }
        break;
    case EnumPhoton::StartWithBots:
        if (sender != rooms_.localActorNumber() && !GameManager::Instance().gameSceneStarted) {
            LoadBots();
        }
        break;
    case EnumPhoton::ReadyToPlay:
        ++GameManager::Instance().readyPlayersCount;
        break;
    default:
        if (GameManager& gm = GameManager::Instance();
            gm.gameSceneStarted && !gm.matchSceneListening) {
            gm.earlyMatchEvents.push_back({c, content, sender});
        }
        break;
    }
}
