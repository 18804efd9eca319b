#pragma once
// The turn manager of the match scene: builds the seats in the common seat order, seats the
// local player at the bottom left, colours the board, waits for every seat, passes turns between
// local, remote and computer seats, handles leaving players, placements and the result window.

#include "board/board_state.h"
#include "board/i_turn_manager.h"
#include "match/seat_event_queue.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ui/image.h"
#include "platform/net/rooms_client.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PawnLook;
class PlayerAvatarController;
class PlayerObject;
class UpdatePlayerTimer;

namespace engine {
class Button;
class Text;
} // namespace engine

/// The turn manager.
class GameGUIController : public engine::Component, public ITurnManager, public net::RoomsListener {
public:
    static GameGUIController* Instance();

    // Scene layout, one entry per display position
    std::array<engine::GameObject*, 4> Players{};
    std::array<engine::GameObject*, 4> PlayersTimers{};
    std::array<engine::GameObject*, 4> PlayersChatBubbles{};
    std::array<engine::GameObject*, 4> PlayersChatBubblesText{};
    std::array<engine::GameObject*, 4> PlayersChatBubblesImage{};
    std::array<engine::Button*, 4> PlayersAvatarsButton{};
    std::array<engine::GameObject*, 4> PlayersDices{};
    std::array<std::array<engine::GameObject*, 4>, 4> PlayersPawns{};
    std::array<engine::GameObject*, 4> HomeLockObjects{};
    std::array<engine::Image*, 4> diceBackgrounds{};
    std::array<std::array<PawnLook*, 4>, 4> playersPawnsLooks{}; // the pawns' coloured pictures
    std::array<std::vector<engine::Image*>, 4> PucksImages{};    // pawn outlines on each panel
    std::array<engine::GameObject*, 4> VIPBadgesAllPlayer{};
    std::array<engine::GameObject*, 4> ActivePllllllll{};
    std::array<engine::Color, 4> colorsss{};
    engine::GameObject* PlayersmycontentCustomMsg = nullptr;
    engine::GameObject* ParentForCustomMsgs = nullptr;
    engine::GameObject* ludoBoard = nullptr;
    std::vector<engine::Sprite> puckOuterSprites;
    std::vector<engine::Sprite> InitDiceSprite;
    engine::GameObject* GameFinishWindow = nullptr;
    engine::GameObject* invitiationDialog = nullptr;
    engine::GameObject* TIPButtonObject = nullptr;
    engine::GameObject* firstPrizeObject = nullptr;
    engine::GameObject* SecondPrizeObject = nullptr;
    engine::Text* firstPrizeText = nullptr;
    engine::Text* secondPrizeText = nullptr;
    std::string WinSound;
    std::string oppoTurnSource;
    std::string myTurnSource;
    engine::Color colorRed = engine::Color::bytes(250, 12, 12);
    engine::Color colorBlue = engine::Color::bytes(0, 86, 255);
    engine::Color colorYellow = engine::Color::bytes(255, 163, 0);
    engine::Color colorGreen = engine::Color::bytes(8, 174, 30);
    bool SecondPlayerOnDiagonal = true;

    // Match state
    std::vector<std::shared_ptr<PlayerObject>> playerObjects;
    std::vector<std::string> PlayersIDs;
    std::string myId;
    int myIndex = 0;
    int currentPlayerIndex = 0;
    int ActivePlayersInRoom = 0;
    int requiredToStart = 0;
    bool AllPlayersReady = false;
    bool iFinished = false;
    bool FinishWindowActive = false;
    std::vector<std::shared_ptr<PlayerObject>> playersFinished;
    int firstPlacePrize = 0;
    int secondPlacePrize = 0;
    std::vector<engine::Sprite> emojiSprites;
    int countforPucks = 0;
    int countforDices = 0;
    int countforSubscriptionStatus = 0;
    /// The colour drawn at match start (0..3): position p shows base[(p - r) mod 4].
    int colourDraw = 0;
    /// Turns started in this match (the simulator's and the tests' measure of length).
    int turnsStarted = 0;
    /// Called at the start of every turn, before the seat on turn acts (the multi-device
    /// harness reads the match state here).
    std::function<void()> turnStarted;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Turns
    void SetTurn();
    void SetMyTurn();
    void SetOpponentTurn();
    void BotTurn();
    void setCurrentPlayerIndex(int current);
    void SendFinishTurn() override;
    void BotDelay();
    void StartTimer();
    void StopTimers();
    void PauseTimers() override;
    void restartTimer() override;
    int getCurrentPlayerIndex() const override { return currentPlayerIndex; }
    void playMyTurnSound() override;

    // Leaving and finishing
    void setPlayerDisconnected(int i);
    void CheckPlayersIfShouldFinishGame();
    void CheckIfOtherPlayerIsBot();
    void AddBotToListOfWinners();
    void FinishedGame() override;
    void SetFinishGame(const std::string& id, bool me);
    int GetPlayerPosition(const std::string& id) const;
    void StopAndFinishGame();
    void ShowGameFinishWindow();

    /// Leaving the match, as the leave button does (see MatchScreenButtons::LeaveGame).
    void LeaveGame(bool finishWindow);

    /// The board can no longer change: the seats still playing are placed by how far their
    /// pawns have come and the result window opens.
    void FinishDeadMatch();

    /// The panel of a seat.
    PlayerAvatarController* panelOf(const PlayerObject& seat) const;
    /// The prize pair for n seats and stake s.
    static std::pair<int, int> prizesFor(int seats, int stake);
    /// The seat takes turns: neither placed nor gone.
    bool seatIsActive(int index) const;

    /// Remote turn events and leaves not yet applied, because this device has not reached the
    /// turn they belong to.
    int heldEvents() const { return held_.heldCount(); }
    bool holdsFor(int seat) const { return held_.holds(seat); }

    // Room callbacks
    void onPlayerLeft(const net::Player& player) override;
    /// This device lost the room: the match cannot go on, and the player is told.
    void onDisconnected(net::DisconnectCause cause, net::ErrorCode code) override;

private:
    void setUpMatch();
    void drawColours();
    void wireSeats(const std::vector<int>& usedPositions);
    void showPrizes();
    void applySkinsAndBadges();
    engine::Routine waitForPlayers();
    void onMatchEvent(std::uint8_t code, const net::EventContent& content);
    /// Plays the events that reached the device before the match was set up.
    void playEarlyEvents();
    /// The seat a turn event belongs to, or -1 when its content does not name one.
    int turnEventSeat(std::uint8_t code, const net::EventContent& content) const;
    /// Applies a turn event whose turn this device has reached.
    void applyTurnEvent(std::uint8_t code, const net::EventContent& content);
    void onNextPlayerTurn(const net::EventContent& content);
    /// Applies the held events and leaves of the seat on turn while the board is still.
    void releaseHeld();
    /// Applies the placement of the last seat playing, whoever is on turn.
    bool releasePlacement();
    /// A pawn is still walking: its square and captures are not settled yet.
    bool boardBusy() const;
    /// Another human device in the room plays on and must see the same leaves at the same turn.
    bool othersPlayOn(const std::string& leaverId) const;
    /// Takes the seat of a player who left out of the match, at his turn while others play on.
    void takeOutLeaver(int index, const std::string& leaverId);
    UpdatePlayerTimer* clockOf(const PlayerObject& seat) const;
    void playSound(const std::string& clip);
    /// Records a placement; `announce` tells the other devices of the local player's own.
    void placeSeat(const std::string& id, bool me, bool announce);
    bool boardIsDead() const;
    /// The board with the seats that still take turns marked as playing.
    board::BoardState playingBoard() const;

    int eventHandler_ = 0;
    net::RoomsClient* listenedClient_ = nullptr;
    bool placingDeadMatch_ = false;
    SeatEventQueue held_;
    /// Turn events that came between Awake and the match's set-up, when no seat exists yet.
    std::vector<SeatEventQueue::Event> beforeSetUp_;
    bool setUp_ = false;
    bool releasing_ = false;
};
