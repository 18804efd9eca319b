#pragma once
// The room side of online matches: finds or creates the room for the chosen table, fills the
// opponent slots as players come and go, completes a quiet public room with computer opponents
// and starts the match on every device together.

#include "platform/engine/component.h"
#include "platform/engine/ui/image.h"
#include "platform/net/rooms_client.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class MatchmakingView;

/// Matchmaking over the rooms client. Only the room's master decides the start and the
/// computer opponents; the other devices follow its events.
class MatchmakingRooms : public engine::Component, public net::RoomsListener {
public:
    /// The client must outlive the component.
    explicit MatchmakingRooms(net::RoomsClient& rooms);

    void Start() override;
    void OnDestroy() override;

    // Scene-set fields
    /// The built-in avatar pictures computer opponents draw from.
    std::vector<engine::Sprite> avatars;
    /// Shown to the player while the room fills; may be empty.
    MatchmakingView* view = nullptr;
    /// Reads the opponent's profile and then calls PlayerJoined(slot, id); empty reports at once.
    std::function<void(int slot, const std::string& id)> readOpponentProfile;
    /// Loads the board scene; empty uses the scene manager.
    std::function<void(const std::string& scene)> loadScene;

    // Entry points
    /// Joins a random room of the chosen table or creates one.
    void JoinRoomAndStartGame();
    /// Creates a private room under a new 8-digit code.
    void CreatePrivateRoom();
    /// Joins the listed private room named `code` when the coins cover its stake.
    void JoinByRoomID(const std::string& code, int coins);
    /// Closes the room and starts the match 3 seconds later.
    void StartGame();
    /// Gives up a random search 3 seconds later, unless someone has joined by then.
    void cancelMatching();
    /// Counts an opponent whose profile arrived and starts when the room is complete.
    void PlayerJoined(int slot, const std::string& id);
    /// Leaves the room of a private table and closes the screen.
    void CancelWaitingForPlayer();

    /// A search is under way or a room is held: a second one must not start.
    bool searching() const;

    bool roomOwner() const { return roomOwner_; }

    // Rooms callbacks
    void onJoinedLobby() override;
    void onCreatedRoom() override;
    void onJoinedRoom() override;
    void onCreateRoomFailed(net::ErrorCode code, const std::string& message) override;
    void onJoinRoomFailed(net::ErrorCode code, const std::string& message) override;
    void onLeftRoom() override;
    void onPlayerEntered(const net::Player& player) override;
    void onPlayerLeft(const net::Player& player) override;
    void onMasterClientSwitched(const net::Player& newMaster) override;

private:
    void onRoomEvent(uint8_t code, const net::EventContent& content, int sender);
    bool isPrivate() const;
    void closeRoom();
    void takeSlot(const std::string& id);
    void WaitForNewPlayer();
    void StartGameWithBots();
    void LoadBots();
    void AddBots();
    void AddBot(int slot);
    void startGameScene();
    void LoadGameScene();

    net::RoomsClient& rooms_;
    int handlerId_ = -1;
    bool roomOwner_ = false;
    bool randomJoinPending_ = false;
    /// Slots whose opponent has been counted (the profile arrived), so a leave undoes only that.
    std::array<bool, 3> counted_{};
};
