/*
 * Runs a match from building the seats to opening the result window. Start sorts the seats into an
 * order shared by the devices, ties them to screen positions and waits in a coroutine until enough
 * players are ready; then SetTurn starts turn after turn. The local player and computer seats pass
 * the turn through SendFinishTurn, remote players through room events. Those events, and most
 * leaves, wait in held_ until their seat is current and no pawn is walking, so the devices apply
 * them at the same point. currentPlayerIndex, ActivePlayersInRoom and playersFinished are the
 * state these paths share.
 */
#include "match/game_gui_controller.h"

#include "board/board_snapshot.h"
#include "board/game_dice_controller.h"
#include "board/ludo_game_controller.h"
#include "board/ludo_path_object_controller.h"
#include "board/ludo_pawn_controller.h"
#include "board/move_rules.h"
#include "board/pawn_look.h"
#include "board/placements.h"
#include "board/room_events.h"
#include "board/seat_order.h"
#include "core/game_manager.h"
#include "core/i_mini_game.h"
#include "core/match_transcript.h"
#include "core/my_player_data.h"
#include "core/player_object.h"
#include "core/static_strings.h"
#include "core/text_fields.h"
#include "match/connection_lost_controller.h"
#include "match/game_finish_window_controller.h"
#include "match/local_identity.h"
#include "match/match_screen_buttons.h"
#include "match/player_avatar_controller.h"
#include "match/update_player_timer.h"
#include "menu/my_prefs_data.h"
#include "menu/prefs_keys.h"
#include "platform/engine/app.h"
#include "platform/engine/ui/audio_source.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/text.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr float kReadyPollSeconds = 0.1f;
constexpr float kSkinSetUpDelay = 1.0f;
// Colour names of the draw's base order: yellow, green, red, blue.
constexpr std::array<const char*, 4> kBaseColourNames = {"yellow", "green", "red", "blue"};

net::RoomsClient* roomsClient() {
    return engine::App::current().service<net::RoomsClient>();
}

} // namespace

GameGUIController* GameGUIController::Instance() {
    return engine::App::current().instance<GameGUIController>();
}

void GameGUIController::Awake() {
    app().setInstance(this);
    GameManager::Instance().matchSceneListening = true;
    // The subscription is made before Start has built the seats. Turn events that arrive in
    // between are kept in beforeSetUp_ and replayed by playEarlyEvents.
    eventHandler_ =
        room_events::subscribe([this](std::uint8_t code, const net::EventContent& content, int) {
            onMatchEvent(code, content);
        });
    if (net::RoomsClient* client = roomsClient()) {
        client->addListener(*this);
        // Remembered so that OnDestroy detaches from the very client it was attached to, whatever
        // the service lookup returns by then.
        listenedClient_ = client;
    }
}

void GameGUIController::OnDestroy() {
    room_events::unsubscribe(eventHandler_);
    // The board reaches the turn manager through the rules controller; it must not outlive us.
    if (LudoGameController* ludo = LudoGameController::Instance()) {
        // The link is cleared only while it still points here, so a controller that has taken it
        // over in the meantime keeps it.
        if (ludo->gUIController == this) {
            ludo->gUIController = nullptr;
        }
    }
    if (listenedClient_ != nullptr) {
        listenedClient_->removeListener(*this);
        listenedClient_ = nullptr;
    }
}

void GameGUIController::Start() {
    setUpMatch();
}

void GameGUIController::Update() {
    // A walk that ended this frame may let the next held event through.
    releaseHeld();
}

std::pair<int, int> GameGUIController::prizesFor(int seats, int stake) {
    const board::Prizes prizes = board::prizesFor(seats, stake);
    return {prizes.first, prizes.second};
}

void GameGUIController::setUpMatch() {
    GameManager& gm = GameManager::Instance();
    // This is the number waitForPlayers compares with readyPlayersCount. It can still shrink
    // afterwards, because leavers lower it.
    requiredToStart = gm.type == MyGameType::Private ? 2 : gm.requiredPlayers;
    room_events::send(EnumPhoton::ReadyToPlay, std::int32_t{0});
    // The colours have to be drawn before wireSeats runs, since each seat copies its colour from
    // the table filled here.
    drawColours();

    // The stake is charged once per match; a practice match charges nothing.
    if (gm.playsForCoins()) {
        // Both values go out in one update. With 500 coins, a stake of 100 and 7 games played, the
        // profile is written as 400 coins and 8 games.
        gm.myPlayerData.UpdateUserData({
            {std::string(MyPlayerData::CoinsKey),
             std::to_string(gm.myPlayerData.GetCoins() - gm.payoutCoins)},
            {std::string(MyPlayerData::GamesPlayedKey),
             std::to_string(gm.myPlayerData.GetPlayedGamesCount() + 1)},
        });
    }

    currentPlayerIndex = 0;
    myId = localIdentity().backendId;

    // The opponent lists with the own values in front (the very lists of the game state).
    gm.opponentsAvatars.insert(gm.opponentsAvatars.begin(), gm.avatarMy);
    gm.opponentsNames.insert(gm.opponentsNames.begin(), gm.nameMy);
    gm.opponentsPawnSpriteIndex.insert(gm.opponentsPawnSpriteIndex.begin(),
                                       gm.myPlayerData.GetPuckIndexKey());
    gm.opponentsDiceSpriteIndex.insert(gm.opponentsDiceSpriteIndex.begin(),
                                       gm.myPlayerData.GetDiceIndexKey());
    gm.opponentsSubscribedStatus.insert(gm.opponentsSubscribedStatus.begin(),
                                        gm.myPlayerData.GetSubscriptionStatusKey());
    // The own id goes first to match the lists above, whose front entries are this player's too.
    // The loop below builds each seat by reading those lists at the same index.
    PlayersIDs.clear();
    PlayersIDs.push_back(myId);
    for (const std::string& id : gm.opponentsIDs) {
        if (!id.empty()) {
            PlayersIDs.push_back(id);
        }
    }
    playerObjects.clear();
    for (std::size_t i = 0; i < PlayersIDs.size(); ++i) {
        auto seat = std::make_shared<PlayerObject>(
            gm.opponentsNames[i], PlayersIDs[i], gm.opponentsAvatars[i],
            gm.opponentsPawnSpriteIndex[i], gm.opponentsDiceSpriteIndex[i],
            gm.opponentsSubscribedStatus[i]);
        if (PlayersIDs[i] == myId) {
            seat->data = gm.myPlayerData;
        }
        playerObjects.push_back(std::move(seat));
    }
    // The common seat order, the same on every device.
    std::vector<std::string> ids;
    for (const auto& seat : playerObjects) {
        ids.push_back(seat->id);
    }
    // Each value is an index into the unsorted list: an order of 2, 0, 1 puts the seat that was
    // third in front. Seat numbers in room events refer to this sorted list, so all devices must
    // sort before any event is read.
    std::vector<std::shared_ptr<PlayerObject>> sorted;
    for (int from : board::seatOrderById(ids)) {
        sorted.push_back(playerObjects[static_cast<std::size_t>(from)]);
    }
    playerObjects = std::move(sorted);
    const int seats = static_cast<int>(playerObjects.size());
    ActivePlayersInRoom = seats;
    // The queue is sized by seat number, so it is reset once the seat count is known and before
    // playEarlyEvents can put anything into it.
    held_.reset(seats);

    myIndex = 0;
    for (int i = 0; i < seats; ++i) {
        if (playerObjects[static_cast<std::size_t>(i)]->id == myId) {
            myIndex = i;
            break;
        }
    }
    gm.myPlayerIndex = myIndex;
    // The positions are listed from this player's own onwards in playing order; wireSeats relies
    // on that when it pairs them with seats. Positions missing from the list lose their panel and
    // pawns below.
    const std::vector<int> used =
        board::usedDisplayPositions(seats, myIndex, SecondPlayerOnDiagonal);
    for (int p = 0; p < 4; ++p) {
        if (std::find(used.begin(), used.end(), p) != used.end()) {
            continue;
        }
        if (Players[p] != nullptr) {
            Players[p]->SetActive(false);
        }
        for (engine::GameObject* pawn : PlayersPawns[p]) {
            if (pawn != nullptr) {
                pawn->SetActive(false);
            }
        }
    }

    wireSeats(used);

    // The clamp keeps a first seat chosen for a larger table inside this one: 3 in a match of two
    // seats becomes 1. Without any seat the index stays 0 and currentPlayer is null.
    currentPlayerIndex = seats > 0 ? std::clamp(gm.firstPlayerInGame, 0, seats - 1) : 0;
    gm.currentPlayer =
        seats > 0 ? playerObjects[static_cast<std::size_t>(currentPlayerIndex)] : nullptr;
    gm.playerObjects = playerObjects;

    // A practice match pays nothing, so it shows no prizes.
    const auto [first, second] = prizesFor(seats, gm.playsForCoins() ? gm.payoutCoins : 0);
    firstPlacePrize = first;
    secondPlacePrize = second;
    showPrizes();

    // In these two modes the home path starts locked: the rule flag and the lock objects of the
    // seats are set from the same value, so picture and rule agree.
    const bool locked = gm.mode == MyGameMode::Master || gm.mode == MyGameMode::Quick;
    gm.needToKillOpponentToEnterHome = locked;
    for (const auto& seat : playerObjects) {
        if (seat->homeLockObjects != nullptr) {
            seat->homeLockObjects->SetActive(locked);
        }
    }

    match_transcript::add([&] {
        return std::string("match " + std::to_string(seats) + " seats, mode " +
                           std::to_string(static_cast<int>(gm.mode)) + ", first seat " +
                           std::to_string(currentPlayerIndex));
    });
    match_transcript::add([&] {
        return "stake " + std::to_string(gm.playsForCoins() ? gm.payoutCoins : 0) + ", prizes " +
               std::to_string(firstPlacePrize) + " " + std::to_string(secondPlacePrize);
    });

    for (int i = 0; i < seats; ++i) {
        const PlayerObject& seat = *playerObjects[static_cast<std::size_t>(i)];
        if (seat.isBot) {
            ++gm.readyPlayersCount;
            continue;
        }
        if (seat.id == myId) {
            continue;
        }
        net::RoomsClient* client = roomsClient();
        bool inRoom = false;
        if (client != nullptr && client->inRoom()) {
            for (const net::Player& member : client->players()) {
                // A room member's nickname holds the same id as his seat, which is how people in
                // the room are matched with seats here and in onPlayerLeft.
                inRoom = inRoom || member.nickName == seat.id;
            }
        }
        if (!inRoom) {
            ++gm.readyPlayersCount;
            takeOutLeaver(i, seat.id);
        }
    }
    CheckPlayersIfShouldFinishGame();
    // This opens the gate for turn events, so it has to follow the sorting, the wiring, the queue
    // reset and the choice of the first seat. Events of remote seats that it queues still wait
    // until the coroutine below sets AllPlayersReady.
    playEarlyEvents();
    StartCoroutine(waitForPlayers());
    Invoke("SkinAndBadgeSetUp", kSkinSetUpDelay, [this] { applySkinsAndBadges(); });
    prefs::write(app().settings(), prefs::kCountForOnPause, 0);
}

void GameGUIController::drawColours() {
    // The draw is made on this device and is not sent to the room, so the same seat may have
    // another colour elsewhere. Seats are therefore identified by index or id in events, not by
    // colour.
    colourDraw = app().random().range(0, 4);
    // The order has to match kBaseColourNames, because one index picks from both.
    const std::array<engine::Color, 4> base = {colorYellow, colorGreen, colorRed, colorBlue};
    for (int p = 0; p < 4; ++p) {
        // Shifts the base order by the draw. The added 4 is needed because % keeps the sign in
        // C++: with a draw of 1, position 0 gives -1, then 3, which is blue, and position 1 gives
        // 0, which is yellow. The board picture is turned by the same number of quarter turns
        // below.
        const int c = ((p - colourDraw) % 4 + 4) % 4;
        colorsss[static_cast<std::size_t>(p)] = base[static_cast<std::size_t>(c)];
        if (diceBackgrounds[p] != nullptr) {
            diceBackgrounds[p]->color = base[static_cast<std::size_t>(c)];
        }
        for (PawnLook* look : playersPawnsLooks[p]) {
            if (look != nullptr) {
                look->setColour(kBaseColourNames[static_cast<std::size_t>(c)]);
            }
        }
    }
    if (ludoBoard != nullptr) {
        ludoBoard->rect.rotation = -90.f * static_cast<float>(colourDraw);
    }
}

void GameGUIController::wireSeats(const std::vector<int>& usedPositions) {
    const int seats = static_cast<int>(playerObjects.size());
    for (int k = 0; k < seats && k < static_cast<int>(usedPositions.size()); ++k) {
        // Counting starts at the own seat and wraps round, so this player gets the first listed
        // position. With four seats and myIndex 2 the seats are taken in the order 2, 3, 0, 1.
        const int s = (myIndex + k) % seats;
        const int q = usedPositions[static_cast<std::size_t>(k)];
        PlayerObject& seat = *playerObjects[static_cast<std::size_t>(s)];
        seat.timer = PlayersTimers[q];
        seat.ChatBubble = PlayersChatBubbles[q];
        seat.ChatBubbleText = PlayersChatBubblesText[q];
        seat.ChatbubbleImage = PlayersChatBubblesImage[q];
        seat.mycontentCustomMsg = PlayersmycontentCustomMsg;
        seat.color = colorsss[static_cast<std::size_t>(q)];
        seat.dice = PlayersDices[q];
        for (int n = 0; n < 4; ++n) {
            seat.pawns[static_cast<std::size_t>(n)] = PlayersPawns[q][static_cast<std::size_t>(n)];
            if (auto* pawn = PlayersPawns[q][static_cast<std::size_t>(n)] != nullptr
                                 ? PlayersPawns[q][static_cast<std::size_t>(n)]
                                       ->getComponent<LudoPawnController>()
                                 : nullptr) {
                // The pawn stores the seat number s, not the screen position q; the two differ
                // whenever the table is turned for this player.
                pawn->playerIndex = s;
            }
        }
        seat.homeLockObjects = HomeLockObjects[q];
        seat.AvatarObject = Players[q];
        if (PlayerAvatarController* panel = panelOf(seat)) {
            if (panel->Name != nullptr) {
                panel->Name->text = seat.name;
            }
            if (panel->Avatar != nullptr && !seat.avatar.empty()) {
                panel->Avatar->sprite = seat.avatar;
            }
        }
        // Position 0 gets no listener here. On the others the old listeners are removed first, so
        // one click leads to one action.
        if (q != 0 && PlayersAvatarsButton[q] != nullptr) {
            PlayersAvatarsButton[q]->onClick.RemoveAllListeners();
            // Copied as a string because the listener runs long after the loop's reference to the
            // seat has gone.
            const std::string id = seat.id;
            PlayersAvatarsButton[q]->onClick.AddListener([this, id] {
                if (auto* buttons = gameObject()->getComponent<MatchScreenButtons>()) {
                    buttons->ButtonClick(id);
                }
            });
        }
    }
}

void GameGUIController::showPrizes() {
    if (firstPrizeText != nullptr) {
        firstPrizeText->text = std::to_string(firstPlacePrize);
    }
    if (secondPrizeText != nullptr) {
        secondPrizeText->text = std::to_string(secondPlacePrize);
    }
    // A match without coins hides both prize blocks and returns before the layout step below.
    if (!GameManager::Instance().playsForCoins()) {
        if (firstPrizeObject != nullptr) {
            firstPrizeObject->SetActive(false);
        }
        if (SecondPrizeObject != nullptr) {
            SecondPrizeObject->SetActive(false);
        }
        return;
    }
    // With a single prize, for example 200 and 0, the second block is hidden and the first moves
    // to its place.
    if (secondPlacePrize == 0 && SecondPrizeObject != nullptr) {
        SecondPrizeObject->SetActive(false);
        if (firstPrizeObject != nullptr) {
            firstPrizeObject->rect.position = SecondPrizeObject->rect.position;
        }
    }
}

void GameGUIController::applySkinsAndBadges() {
    GameManager& gm = GameManager::Instance();
    int k = 0;
    for (int p = 0; p < 4; ++p) {
        if (ActivePllllllll[p] == nullptr || !ActivePllllllll[p]->activeInHierarchy()) {
            continue;
        }
        // k counts the active positions passed so far, not the positions themselves: with 0 and 2
        // active, position 2 reads entry 1. A missing list entry counts as 0.
        const auto at = static_cast<std::size_t>(k);
        const int pawnSkin =
            at < gm.opponentsPawnSpriteIndex.size() ? gm.opponentsPawnSpriteIndex[at] : 0;
        const int diceSkin =
            at < gm.opponentsDiceSpriteIndex.size() ? gm.opponentsDiceSpriteIndex[at] : 0;
        const int vip =
            at < gm.opponentsSubscribedStatus.size() ? gm.opponentsSubscribedStatus[at] : 0;
        // A skin number outside the sprite list leaves the pawn images and looks as they are; the
        // dice below follow the same rule.
        if (pawnSkin >= 0 && pawnSkin < static_cast<int>(puckOuterSprites.size())) {
            for (engine::Image* image : PucksImages[p]) {
                image->sprite = puckOuterSprites[static_cast<std::size_t>(pawnSkin)];
            }
            for (PawnLook* look : playersPawnsLooks[p]) {
                if (look != nullptr) {
                    look->setSkin(pawnSkin);
                }
            }
        }
        if (PlayersDices[p] != nullptr && diceSkin >= 0 &&
            diceSkin < static_cast<int>(InitDiceSprite.size())) {
            if (auto* dice = PlayersDices[p]->getComponent<GameDiceController>();
                dice != nullptr && dice->InitDiceImage != nullptr) {
                dice->InitDiceImage->sprite = InitDiceSprite[static_cast<std::size_t>(diceSkin)];
            }
        }
        if (VIPBadgesAllPlayer[p] != nullptr) {
            VIPBadgesAllPlayer[p]->SetActive(vip == 1);
        }
        countforPucks = countforDices = countforSubscriptionStatus = k;
        ++k;
    }
}

engine::Routine GameGUIController::waitForPlayers() {
    GameManager& gm = GameManager::Instance();
    // The body runs before the test, so at least one pause lies between the set-up and the first
    // turn. Both numbers are read again after each pause, because players report ready and leavers
    // lower requiredToStart in the meantime.
    do {
        co_await engine::WaitForSeconds{kReadyPollSeconds};
    } while (gm.readyPlayersCount < requiredToStart);
    // Set before the turn starts, because releaseHeld applies nothing and setPlayerDisconnected
    // starts no turn while it is false.
    AllPlayersReady = true;
    SetTurn();
}

PlayerAvatarController* GameGUIController::panelOf(const PlayerObject& seat) const {
    return seat.AvatarObject != nullptr ? seat.AvatarObject->getComponent<PlayerAvatarController>()
                                        : nullptr;
}

UpdatePlayerTimer* GameGUIController::clockOf(const PlayerObject& seat) const {
    return seat.timer != nullptr ? seat.timer->getComponent<UpdatePlayerTimer>() : nullptr;
}

bool GameGUIController::seatIsActive(int index) const {
    // An index outside the table, like a seat without a panel, counts as not active. Passing the
    // turn therefore skips it, and no leave is held for it.
    if (index < 0 || index >= static_cast<int>(playerObjects.size())) {
        return false;
    }
    const PlayerAvatarController* panel = panelOf(*playerObjects[static_cast<std::size_t>(index)]);
    return panel != nullptr && panel->Active;
}

void GameGUIController::playSound(const std::string& clip) {
    if (clip.empty()) {
        return;
    }
    if (auto* audio = gameObject()->getComponent<engine::AudioSource>()) {
        audio->PlayOneShot(clip);
    }
}

void GameGUIController::playMyTurnSound() {
    playSound(myTurnSource);
}

// ---------------------------------------------------------------------------------------------
// Turns

void GameGUIController::SetTurn() {
    // Starts the turn of the seat at currentPlayerIndex and does not advance it; callers that pass
    // the turn call setCurrentPlayerIndex first.
    if (playerObjects.empty()) {
        return;
    }
    // Every device passes the same turns over the same board, so all of them find a dead board
    // at the same turn and end the match alike.
    if (!FinishWindowActive && boardIsDead()) {
        FinishDeadMatch();
        return;
    }
    // The dice of every seat are shaded before the current one is lit, so there is no need to know
    // whose turn it was before.
    for (const auto& seat : playerObjects) {
        if (seat->dice != nullptr) {
            if (auto* dice = seat->dice->getComponent<GameDiceController>()) {
                dice->EnableDiceShadow();
            }
        }
    }
    GameManager& gm = GameManager::Instance();
    // Taken from the index again, so that the timers and turn handlers, which use currentPlayer,
    // work on the same seat.
    gm.currentPlayer = playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
    if (gm.currentPlayer->dice != nullptr) {
        if (auto* dice = gm.currentPlayer->dice->getComponent<GameDiceController>()) {
            dice->DisableDiceShadow();
        }
    }
    ++turnsStarted;
    match_transcript::add(
        [&] { return std::string("turn seat " + std::to_string(currentPlayerIndex)); });
    // The callback runs after currentPlayer is set but before the turn is handed to the player,
    // the computer or the wait for a remote person.
    if (turnStarted) {
        turnStarted();
    }
    // The own seat is tested first, then computer seats; what remains is a person on another
    // device, whose roll and move come in as events.
    if (gm.currentPlayer->id == myId) {
        SetMyTurn();
    } else if (gm.currentPlayer->isBot) {
        BotTurn();
    } else {
        SetOpponentTurn();
    }
}

void GameGUIController::SetMyTurn() {
    GameManager& gm = GameManager::Instance();
    // The flag is set before the mini game is told, so anything it reads or calls from setMyTurn
    // already sees the own turn.
    gm.isMyTurn = true;
    if (gm.miniGame != nullptr) {
        gm.miniGame->setMyTurn();
    }
    StartTimer();
}

void GameGUIController::SetOpponentTurn() {
    playSound(oppoTurnSource);
    GameManager::Instance().isMyTurn = false;
    StartTimer();
}

void GameGUIController::BotTurn() {
    playSound(oppoTurnSource);
    GameManager& gm = GameManager::Instance();
    gm.isMyTurn = false;
    StartTimer();
    if (gm.miniGame != nullptr) {
        gm.miniGame->BotTurn(true);
    }
}

void GameGUIController::setCurrentPlayerIndex(int current) {
    const int seats = static_cast<int>(playerObjects.size());
    if (seats == 0) {
        return;
    }
    // A seat that has been placed has Active cleared, so it is passed over. In a match of four
    // with seat 2 placed, the turn goes from seat 1 to seat 3.
    std::vector<bool> playing;
    for (int i = 0; i < seats; ++i) {
        playing.push_back(seatIsActive(i));
    }
    // Callers advance only while a seat is Active; nextSeat stops after one round regardless.
    currentPlayerIndex = board::nextSeat(current, playing);
    GameManager::Instance().currentPlayer =
        playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
}

void GameGUIController::SendFinishTurn() {
    // With fewer than two seats playing there is nobody to pass to; the end checks take over from
    // there.
    if (FinishWindowActive || ActivePlayersInRoom < 2) {
        return;
    }
    GameManager& gm = GameManager::Instance();
    // A computer's turn is passed on locally through BotDelay and no event is sent for it.
    if (gm.currentPlayer != nullptr && gm.currentPlayer->isBot) {
        BotDelay();
        return;
    }
    // The event names the seat that has ended its turn, not the next one; receivers work out the
    // next seat themselves in onNextPlayerTurn. It is sent before the local turn changes, so
    // whatever the new turn sends comes after it.
    room_events::send(EnumPhoton::NextPlayerTurn, std::int32_t{myIndex});
    setCurrentPlayerIndex(myIndex);
    SetTurn();
    if (gm.miniGame != nullptr) {
        gm.miniGame->setOpponentTurn();
    }
}

void GameGUIController::BotDelay() {
    if (FinishWindowActive) {
        return;
    }
    setCurrentPlayerIndex(currentPlayerIndex);
    SetTurn();
}

void GameGUIController::StartTimer() {
    // All clocks go off before the current one goes on, so a single clock runs. It is a fresh
    // activation even when the same seat plays twice in a row.
    for (const auto& seat : playerObjects) {
        if (seat->timer != nullptr) {
            seat->timer->SetActive(false);
        }
    }
    const auto& current = GameManager::Instance().currentPlayer;
    if (current != nullptr && current->timer != nullptr) {
        current->timer->SetActive(false);
        current->timer->SetActive(true);
    }
}

void GameGUIController::StopTimers() {
    for (const auto& seat : playerObjects) {
        if (seat->timer != nullptr) {
            seat->timer->SetActive(false);
        }
    }
}

void GameGUIController::PauseTimers() {
    // Acts on the current seat's clock component and leaves its object switched on, unlike
    // StopTimers, which switches the clock objects of all seats off.
    const auto& current = GameManager::Instance().currentPlayer;
    if (current != nullptr) {
        if (UpdatePlayerTimer* clock = clockOf(*current)) {
            clock->Pause();
        }
    }
}

void GameGUIController::restartTimer() {
    const auto& current = GameManager::Instance().currentPlayer;
    if (current != nullptr) {
        if (UpdatePlayerTimer* clock = clockOf(*current)) {
            clock->restartTimer();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Leaving and finishing

void GameGUIController::onPlayerLeft(const net::Player& player) {
    if (!setUp_) {
        return; // no seat exists yet; the set-up finds him gone from the room
    }
    // Somebody without a seat gives -1. There is nothing to take out then, but the end of the
    // match is still checked.
    const int index = GetPlayerPosition(player.nickName);
    if (index >= 0) {
        takeOutLeaver(index, player.nickName);
    } else {
        CheckPlayersIfShouldFinishGame();
    }
}

void GameGUIController::takeOutLeaver(int index, const std::string& leaverId) {
    // Every device takes the seat out at the same point: after the events it sent, once its
    // turn has come. A leave may reach one device before its match is set up and another
    // after its first turn; taking the seat out at once on the first would skip a turn there.
    if (seatIsActive(index) && othersPlayOn(leaverId)) {
        if (!AllPlayersReady) {
            --requiredToStart; // he may never report ready
        }
        // If it is already his turn, his queue is empty and no pawn is walking, the release that
        // follows takes him out straight away.
        held_.holdLeave(index);
        releaseHeld();
        return;
    }
    setPlayerDisconnected(index);
    CheckPlayersIfShouldFinishGame();
}

void GameGUIController::onDisconnected(net::DisconnectCause /*cause*/, net::ErrorCode /*code*/) {
    if (FinishWindowActive) {
        return; // the match is over; leaving goes to the menu as always
    }
    StopTimers();
    match_transcript::add([] { return std::string("connection lost"); });
    if (engine::GameObject* lost = GameManager::Instance().connectionLost) {
        if (auto* dialog = lost->getComponent<ConnectionLostController>()) {
            dialog->showDialog();
        }
    }
}

bool GameGUIController::othersPlayOn(const std::string& leaverId) const {
    net::RoomsClient* client = roomsClient();
    if (client == nullptr || !client->inRoom()) {
        return false;
    }
    for (const net::Player& member : client->players()) {
        // A member counts only if he is neither this player nor the leaver and has a seat, so
        // someone in the room without a seat does not cause a leave to be held.
        if (member.nickName != myId && member.nickName != leaverId &&
            GetPlayerPosition(member.nickName) >= 0) {
            return true;
        }
    }
    return false;
}

void GameGUIController::setPlayerDisconnected(int i) {
    if (i < 0 || i >= static_cast<int>(playerObjects.size())) {
        return;
    }
    --requiredToStart;
    if (FinishWindowActive) {
        return;
    }
    PlayerObject& seat = *playerObjects[static_cast<std::size_t>(i)];
    PlayerAvatarController* panel = panelOf(seat);
    // placeSeat has already subtracted a placed seat from ActivePlayersInRoom. If one of four is
    // placed the count is 3, and it must stay 3 when that person leaves afterwards.
    const bool placed = panel != nullptr && panel->finished;
    if (!placed) {
        --ActivePlayersInRoom;
    }
    match_transcript::add([&] { return std::string("seat " + std::to_string(i) + " left"); });
    // If the leaver had the turn, it passes on while two or more still play. Before the match has
    // started only the index moves, because waitForPlayers starts the first turn itself.
    if (i == currentPlayerIndex && ActivePlayersInRoom >= 2) {
        setCurrentPlayerIndex(i);
        if (AllPlayersReady) {
            SetTurn();
        }
    }
    if (panel != nullptr) {
        panel->PlayerLeftRoom();
    }
    if (seat.dice != nullptr) {
        seat.dice->SetActive(false);
    }
    // The pawns of a seat that already has its place stay where they are.
    if (!placed) {
        std::vector<LudoPawnController*> pawns;
        for (engine::GameObject* pawnObject : seat.pawns) {
            if (auto* pawn = pawnObject != nullptr ? pawnObject->getComponent<LudoPawnController>()
                                                   : nullptr) {
                pawns.push_back(pawn);
            }
        }
        // Off their squares first, as captured pawns are, so no square keeps a pawn of the yard
        // (sending one member of a pair home moves its partner too).
        for (LudoPawnController* pawn : pawns) {
            const int at = pawn->currentPosition;
            // A position outside the path means the pawn stands on no square, so there is nothing
            // to remove it from.
            if (at >= 0 && at < static_cast<int>(pawn->path.size())) {
                LudoPathObjectController* square = pawn->path[static_cast<std::size_t>(at)];
                square->RemovePawn(pawn);
                // The size is read after the removal: when one of two pawns leaves the square, the
                // remaining one is laid out for a count of 1.
                pawn->RepositionPawns(static_cast<int>(square->pawns.size()), at);
            }
        }
        for (LudoPawnController* pawn : pawns) {
            pawn->GoToInitPosition(false);
        }
    }
}

void GameGUIController::CheckPlayersIfShouldFinishGame() {
    if (FinishWindowActive || placingDeadMatch_) {
        return;
    }
    const int n = ActivePlayersInRoom;
    // ActivePlayersInRoom counts the seats without a place. At 0 everything is decided; at 1 with
    // this player unplaced, he is the last one and takes the next place.
    if (n == 0 || (n == 1 && !iFinished)) {
        StopAndFinishGame();
        return;
    }
    if (n == 1 && iFinished) {
        for (std::size_t i = 0; i < playerObjects.size(); ++i) {
            if (playerObjects[i]->isBot && seatIsActive(static_cast<int>(i))) {
                // The order matters: the seat is marked finished first, which keeps it out of the
                // window's list of seats still playing, and then added to the placed ones. Active
                // stays set in between, because both methods find the seat by it.
                CheckIfOtherPlayerIsBot();
                AddBotToListOfWinners();
                StopAndFinishGame();
                return;
            }
        }
        // The last one playing is a person on another device. That device places him, and its
        // event comes in through releasePlacement.
        return;
    }
    if (n >= 2 && iFinished && TIPButtonObject != nullptr) {
        TIPButtonObject->SetActive(true);
    }
}

void GameGUIController::CheckIfOtherPlayerIsBot() {
    for (const auto& seat : playerObjects) {
        PlayerAvatarController* panel = panelOf(*seat);
        if (seat->isBot && panel != nullptr && panel->Active) {
            panel->finished = true;
            return;
        }
    }
}

void GameGUIController::AddBotToListOfWinners() {
    for (const auto& seat : playerObjects) {
        PlayerAvatarController* panel = panelOf(*seat);
        if (seat->isBot && panel != nullptr && panel->Active) {
            playersFinished.push_back(seat);
            match_transcript::add([&] {
                return std::string("place " + std::to_string(playersFinished.size()) + ": " +
                                   seat->id);
            });
        }
    }
}

void GameGUIController::FinishedGame() {
    // Places the seat whose turn it is; the second argument tells whether that is this player.
    const auto& current = GameManager::Instance().currentPlayer;
    if (current != nullptr) {
        SetFinishGame(current->id, current->id == myId);
    }
}

int GameGUIController::GetPlayerPosition(const std::string& id) const {
    for (std::size_t i = 0; i < playerObjects.size(); ++i) {
        if (playerObjects[i]->id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void GameGUIController::SetFinishGame(const std::string& id, bool me) {
    placeSeat(id, me, true);
}

void GameGUIController::placeSeat(const std::string& id, bool me, bool passTurn) {
    // StopAndFinishGame asks for this player's place without checking whether he has one, so a
    // repeated call has to end here.
    if (me && iFinished) {
        return;
    }
    const int index = GetPlayerPosition(id);
    if (index < 0) {
        return;
    }
    const auto& seat = playerObjects[static_cast<std::size_t>(index)];
    if (std::find(playersFinished.begin(), playersFinished.end(), seat) != playersFinished.end()) {
        return; // placed once only
    }
    GameManager& gm = GameManager::Instance();
    // Lowered before the turn is passed, because SendFinishTurn decides by this count whether
    // anybody is left to pass to. With two playing it drops to 1 and no turn follows.
    --ActivePlayersInRoom;
    playersFinished.push_back(seat);
    // Kept in a local because passing the turn below can place further seats and lengthen the
    // list.
    const int place = static_cast<int>(playersFinished.size());
    match_transcript::add(
        [&] { return std::string("place " + std::to_string(place) + ": " + seat->id); });
    PlayerAvatarController* panel = panelOf(*seat);
    if (panel != nullptr) {
        if (panel->Name != nullptr) {
            panel->Name->text.clear();
        }
        // Cleared before SendFinishTurn, so that the search for the next seat no longer stops at
        // this one.
        panel->Active = false;
        panel->finished = true;
        if (place == 1 && panel->Crown != nullptr) {
            panel->Crown->SetActive(true);
        }
    }
    if (seat->dice != nullptr) {
        seat->dice->SetActive(false);
    }
    if (me) {
        if (net::RoomsClient* client = roomsClient()) {
            client->setBackgroundTimeout(StaticStrings::photonDisconnectTimeoutLong);
        }
        // Set before the turn is passed: SetTurn may find a dead board and come back to this
        // method for the seats that are left, this player's among them.
        iFinished = true;
        if (passTurn && ActivePlayersInRoom >= 0) {
            // The place is announced before the turn is passed. Receivers then handle the turn
            // event of a seat that is already finished, which onNextPlayerTurn allows.
            room_events::send(EnumPhoton::FinishedGame, myId);
            SendFinishTurn();
        }
        // A practice match writes nothing to the profile.
        if (gm.playsForCoins()) {
            if (place == 1) {
                playSound(WinSound);
            }
            MyPlayerData& data = gm.myPlayerData;
            // An empty map means that this place changes nothing in the profile, so no update is
            // sent.
            const MyPlayerData::Map change =
                board::placementWrite(place, {firstPlacePrize, secondPlacePrize}, gm.type, data);
            if (!change.empty()) {
                data.UpdateUserData(change);
            }
        } else if (place == 1) {
            playSound(WinSound);
        }
    } else if (passTurn && gm.currentPlayer != nullptr && gm.currentPlayer->isBot) {
        // The turn belongs to a computer seat, so SendFinishTurn goes through BotDelay and sends
        // nothing.
        SendFinishTurn();
    }
    if (panel != nullptr) {
        panel->setPositionSprite(place);
    }
    CheckPlayersIfShouldFinishGame();
}

void GameGUIController::StopAndFinishGame() {
    StopTimers();
    // Gives this player the next place if he has none. When that brings the count to 0, the end
    // check inside placeSeat calls this method again; the inner call finds iFinished set and opens
    // the window, and the outer call then stops at FinishWindowActive.
    SetFinishGame(myId, true);
    ShowGameFinishWindow();
}

void GameGUIController::ShowGameFinishWindow() {
    if (FinishWindowActive) {
        return;
    }
    // Set before the window is filled, since the turn, leave and event paths test this flag to
    // stop once the result is shown.
    FinishWindowActive = true;
    std::vector<std::shared_ptr<PlayerObject>> others;
    for (const auto& seat : playerObjects) {
        const PlayerAvatarController* panel = panelOf(*seat);
        // Seats that have left or been placed are passed over, so no seat appears both here and in
        // playersFinished.
        if (panel != nullptr && panel->Active && !panel->finished) {
            others.push_back(seat);
        }
    }
    match_transcript::add([&] { return std::string("result window"); });
    if (GameFinishWindow != nullptr) {
        if (auto* window = GameFinishWindow->getComponent<GameFinishWindowController>()) {
            window->showWindow(playersFinished, others, firstPlacePrize, secondPlacePrize);
        }
    }
}

void GameGUIController::LeaveGame(bool finishWindow) {
    if (auto* buttons = gameObject()->getComponent<MatchScreenButtons>()) {
        buttons->LeaveGame(finishWindow);
    }
}

// ---------------------------------------------------------------------------------------------
// A board that can no longer change

board::BoardState GameGUIController::playingBoard() const {
    const LudoGameController* ludo = LudoGameController::Instance();
    // The empty board has no seats, so boardIsDead sees a different seat count and answers false.
    if (ludo == nullptr) {
        return {};
    }
    board::BoardState state = board::sceneBoard(*ludo);
    for (std::size_t i = 0; i < state.seats.size() && i < playerObjects.size(); ++i) {
        const PlayerAvatarController* panel = panelOf(*playerObjects[i]);
        // Overwrites the board's own value with the panel's state, so seats that are placed or
        // gone do not count as able to move.
        state.seats[i].playing = panel != nullptr && panel->Active && !panel->finished;
    }
    return state;
}

bool GameGUIController::boardIsDead() const {
    if (!board::canStall(board::sceneRules())) {
        return false; // spares reading the board on every turn of a match that cannot stall
    }
    const board::BoardState state = playingBoard();
    // The counts must agree before the position is judged, because board seats and playerObjects
    // are matched by index.
    return state.seats.size() == playerObjects.size() && board::isDeadPosition(state);
}

void GameGUIController::FinishDeadMatch() {
    if (FinishWindowActive) {
        return;
    }
    // Read before any seat is placed, because placeSeat changes the panel flags from which the
    // board takes who is still playing.
    const board::BoardState state = playingBoard();
    match_transcript::add([] { return std::string("no move is left on the board"); });
    // Each device places the seats itself, in the same order; nothing is announced, and the
    // usual end checks wait until every seat has its place.
    placingDeadMatch_ = true;
    // Places follow the order of the list after those already given: with one seat placed and the
    // order 2, 0, seat 2 becomes second and seat 0 third. Passing false keeps placeSeat from
    // sending events or starting turns in between.
    for (int seat : board::placeByProgress(state)) {
        const std::string id = playerObjects[static_cast<std::size_t>(seat)]->id;
        placeSeat(id, id == myId, false);
    }
    placingDeadMatch_ = false;
    StopTimers();
    ShowGameFinishWindow();
}

// ---------------------------------------------------------------------------------------------
// Events

void GameGUIController::onMatchEvent(std::uint8_t code, const net::EventContent& content) {
    // These four kinds of event drive the order of turns, so they alone go through the queue;
    // other codes are ignored here.
    const bool turnEvent = code == static_cast<std::uint8_t>(EnumGame::DiceRoll) ||
                           code == static_cast<std::uint8_t>(EnumGame::PawnMove) ||
                           code == static_cast<std::uint8_t>(EnumPhoton::NextPlayerTurn) ||
                           code == static_cast<std::uint8_t>(EnumPhoton::FinishedGame);
    if (!turnEvent) {
        return;
    }
    if (!setUp_) {
        beforeSetUp_.push_back({code, content});
        return;
    }
    const int seat = turnEventSeat(code, content);
    if (seat < 0) {
        applyTurnEvent(code, content); // names no seat: the handler ignores it
        return;
    }
    const PlayerObject& sender = *playerObjects[static_cast<std::size_t>(seat)];
    if (sender.isBot || sender.id == myId) {
        return; // computer seats and this device's own seat are never played by another device
    }
    // Holding and releasing at once means that an event of the current seat on a still board is
    // applied immediately. A roll of seat 2 that arrives while seat 1 is current here waits until
    // the turn reaches seat 2.
    held_.hold(seat, {code, content});
    releaseHeld();
}

int GameGUIController::turnEventSeat(std::uint8_t code, const net::EventContent& content) const {
    const int seats = static_cast<int>(playerObjects.size());
    if (code == static_cast<std::uint8_t>(EnumPhoton::NextPlayerTurn)) {
        const auto* value = std::get_if<std::int32_t>(&content);
        // The payload is the seat number itself. Another type or a number outside the table gives
        // -1, so the result can be used as an index whenever it is not negative.
        return value != nullptr && *value >= 0 && *value < seats ? *value : -1;
    }
    const auto* text = std::get_if<std::string>(&content);
    if (text == nullptr) {
        return -1;
    }
    if (code == static_cast<std::uint8_t>(EnumPhoton::FinishedGame)) {
        // The payload is the player's id, which is looked up among the seats; an unknown id gives
        // -1.
        return GetPlayerPosition(*text);
    }
    // A roll carries the seat second, a move carries it second too.
    const auto fields = text_fields::split(*text, ';');
    if (fields.size() < 2) {
        return -1;
    }
    // With four seats, a text of the form "6;2" yields seat 2, while "6;4" and a second field that
    // is not a number yield -1.
    const std::optional<int> seat = text_fields::toInt(fields[1]);
    return seat && *seat >= 0 && *seat < seats ? *seat : -1;
}

void GameGUIController::playEarlyEvents() {
    // Set first, because onMatchEvent would otherwise put the events replayed below back into
    // beforeSetUp_.
    setUp_ = true;
    // What came before this scene listened goes to every match component, in arrival order,
    // ahead of what reached this one before its seats existed.
    GameManager& gm = GameManager::Instance();
    std::vector<GameManager::EarlyMatchEvent> early;
    // The list is moved out before the loop, so a handler that adds an event cannot change the
    // vector being walked, and nothing is replayed twice.
    early.swap(gm.earlyMatchEvents);
    for (const GameManager::EarlyMatchEvent& event : early) {
        room_events::dispatch(event.code, event.content, event.sender);
    }
    std::vector<SeatEventQueue::Event> caught;
    caught.swap(beforeSetUp_);
    for (const SeatEventQueue::Event& event : caught) {
        onMatchEvent(event.code, event.content);
    }
}

void GameGUIController::releaseHeld() {
    if (releasing_ || held_.empty()) {
        return; // an applied event that starts a turn comes back here
    }
    releasing_ = true;
    // The conditions are tested again after each step, since an applied event may set pawns
    // walking, pass the turn or end the match. When a walk stops the loop, Update tries again on
    // later frames.
    while (AllPlayersReady && !FinishWindowActive && !boardBusy()) {
        // Read anew in each round, because the step before may have moved the turn to another
        // seat.
        const int seat = currentPlayerIndex;
        SeatEventQueue::Event event;
        if (held_.take(seat, event)) {
            applyTurnEvent(event.code, event.content);
            continue;
        }
        // Reached only when the seat has no event left. If somebody rolled, moved and then left,
        // his roll and move are played first, and he is taken out when the turn is his and the
        // board is still.
        if (held_.takeLeave(seat)) {
            setPlayerDisconnected(seat);
            CheckPlayersIfShouldFinishGame();
            continue;
        }
        // With nothing to apply for the current seat, the one case allowed out of turn is tried
        // before the loop ends.
        if (releasePlacement()) {
            continue;
        }
        break;
    }
    releasing_ = false;
}

bool GameGUIController::releasePlacement() {
    // Off its own turn a person is placed only as the last one playing, when the seat before
    // him is placed (possibly on a computer's turn): this device takes it at that same point.
    if (ActivePlayersInRoom != 1) {
        return false;
    }
    const auto finished = static_cast<std::uint8_t>(EnumPhoton::FinishedGame);
    for (int seat = 0; seat < static_cast<int>(playerObjects.size()); ++seat) {
        // Only the front of the queue is looked at, so a placement does not overtake a roll or
        // move that the same person sent earlier.
        const SeatEventQueue::Event* head = held_.front(seat);
        SeatEventQueue::Event event;
        if (seatIsActive(seat) && head != nullptr && head->code == finished &&
            held_.take(seat, event)) {
            applyTurnEvent(event.code, event.content);
            return true;
        }
    }
    return false;
}

bool GameGUIController::boardBusy() const {
    for (const auto& seat : playerObjects) {
        for (engine::GameObject* object : seat->pawns) {
            const auto* pawn =
                object != nullptr ? object->getComponent<LudoPawnController>() : nullptr;
            // A single walking pawn of any seat holds back all queued events, so a roll or move is
            // not applied to a board that is still changing.
            if (pawn != nullptr && pawn->moving) {
                return true;
            }
        }
    }
    return false;
}

void GameGUIController::applyTurnEvent(std::uint8_t code, const net::EventContent& content) {
    if (code == static_cast<std::uint8_t>(EnumGame::DiceRoll) ||
        code == static_cast<std::uint8_t>(EnumGame::PawnMove)) {
        // Rolls and moves belong to the rules controller and are dropped if there is none; passing
        // the turn and placing a seat are handled in this class.
        if (LudoGameController* ludo = LudoGameController::Instance()) {
            ludo->onEvent(code, std::get_if<std::string>(&content));
        }
        return;
    }
    if (code == static_cast<std::uint8_t>(EnumPhoton::NextPlayerTurn)) {
        onNextPlayerTurn(content);
        return;
    }
    if (code == static_cast<std::uint8_t>(EnumPhoton::FinishedGame)) {
        if (const auto* id = std::get_if<std::string>(&content)) {
            // The flag is false because this device's own events are dropped in onMatchEvent; a
            // placement that gets here belongs to another player.
            SetFinishGame(*id, false);
        }
    }
}

void GameGUIController::onNextPlayerTurn(const net::EventContent& content) {
    const auto* value = std::get_if<std::int32_t>(&content);
    if (value == nullptr) {
        return;
    }
    const int i = *value;
    // Only the seat that has the turn can pass it. If seat 1 passes twice, the first event moves
    // the turn to seat 2 and the second, still naming 1, no longer matches and is ignored.
    if (i < 0 || i >= static_cast<int>(playerObjects.size()) || i != currentPlayerIndex ||
        FinishWindowActive) {
        return;
    }
    const PlayerAvatarController* panel = panelOf(*playerObjects[static_cast<std::size_t>(i)]);
    // A finished seat is accepted besides an active one, because a player who brings his last pawn
    // home is placed first and passes the turn afterwards.
    if (panel == nullptr || !(panel->Active || panel->finished)) {
        return;
    }
    setCurrentPlayerIndex(i);
    SetTurn();
}
