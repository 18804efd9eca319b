#pragma once
// The rooms client the game talks to: lobby, matchmaking, rooms and room events. Two bindings
// stand behind it (WebSocket to marbolt-server, and the in-memory network for tests); both queue
// what arrives and deliver every callback only inside service(), which the device calls once per
// frame.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "protocol/error_code.h"

namespace net {

/// Content of a room event: nothing, a 32-bit integer or a text.
using EventContent = std::variant<std::monostate, int32_t, std::string>;

/// One room property value: a 32-bit integer or a text.
using PropertyValue = std::variant<int32_t, std::string>;

/// Room properties by key (ordered, so iteration is deterministic).
using Properties = std::map<std::string, PropertyValue>;

/// Error codes the server answers with (join failed, create failed, refused connection).
using ErrorCode = protocol::ErrorCode;

/// Why a connection ended.
enum class DisconnectCause {
    None,
    ClientDisconnect,  ///< disconnect() was called
    ConnectFailed,     ///< the server could not be reached
    ConnectionLost,    ///< the link broke after it was up
    BackgroundTimeout, ///< service() was not called for longer than the background time-out
    ServerTimeout,     ///< the server dropped us for silence
    Refused,           ///< the server refused the identity, version or input (see error code)
    ServerShutdown,    ///< the server is stopping
};

/// Where the client stands with the server.
enum class ClientState {
    Disconnected,
    Connecting, ///< link opening or identity being checked
    Connected,  ///< on the server, neither in the lobby nor in a room
    InLobby,    ///< receiving the room list
    Joining,    ///< a join or create is in flight
    InRoom,
    Leaving, ///< a leave is in flight
};

/// Who receives a raised event.
enum class EventReceivers {
    Others, ///< every other member of the room (the default)
    All,    ///< every member including the sender
};

/// How to reach the server and who we are.
struct ConnectSettings {
    std::string address; ///< "ws://host:port" for WebSocket, the listener's name in memory
    std::string userId;  ///< backend id; also the player's name in rooms
    std::string token;   ///< signed by the server's key; must name userId
    std::string appVersion = "1.4"; ///< only clients of the same version meet
};

/// Options of a room being created.
struct RoomOptions {
    int maxPlayers = 0; ///< 0 means no limit
    bool isOpen = true;
    bool isVisible = true;
    Properties customRoomProperties;
    std::vector<std::string> customRoomPropertiesForLobby; ///< keys the lobby list shows
};

/// One visible room as the lobby lists it.
struct RoomInfo {
    std::string name;
    int playerCount = 0;
    int maxPlayers = 0;
    bool isOpen = true;
    Properties customProperties; ///< only the lobby-exposed keys
};

/// One member of the current room.
struct Player {
    int actorNumber = 0;
    std::string userId;
    std::string nickName; ///< the same as userId: the server sets both from the token
    bool isMasterClient = false;
};

/// Receives the rooms client's callbacks; every method has an empty default.
class RoomsListener {
public:
    virtual ~RoomsListener() = default;
    /// Connected to the server (and again after leaving a room, back outside any room).
    virtual void onConnected() {}
    virtual void onDisconnected(DisconnectCause /*cause*/, ErrorCode /*code*/) {}
    virtual void onJoinedLobby() {}
    virtual void onLeftLobby() {}
    virtual void onRoomListUpdate(const std::vector<RoomInfo>& /*rooms*/) {}
    /// Runs before onJoinedRoom on the device that created the room.
    virtual void onCreatedRoom() {}
    virtual void onJoinedRoom() {}
    virtual void onCreateRoomFailed(ErrorCode /*code*/, const std::string& /*message*/) {}
    /// A join by name or a random join failed (ErrorCode::NoMatch for a random join).
    virtual void onJoinRoomFailed(ErrorCode /*code*/, const std::string& /*message*/) {}
    virtual void onLeftRoom() {}
    virtual void onPlayerEntered(const Player& /*player*/) {}
    virtual void onPlayerLeft(const Player& /*player*/) {}
    virtual void onMasterClientSwitched(const Player& /*newMaster*/) {}
    /// Only the changed keys; a removed key is absent from roomProperties() afterwards.
    virtual void onRoomPropertiesChanged(const Properties& /*changed*/) {}
    virtual void onEvent(uint8_t /*code*/, const EventContent& /*content*/, int /*senderActor*/) {}
};

/// Handler of room events: code, content, sender's actor number.
using EventHandler = std::function<void(uint8_t, const EventContent&, int)>;

/// The rooms client. Operations return false when they cannot be sent in the current state, or
/// when they break a wire limit (a change or event that cannot fit one frame, a property text
/// over its limit); nothing is queued then and lastError() says why. Otherwise the answer comes
/// as a callback.
class RoomsClient {
public:
    virtual ~RoomsClient() = default;

    virtual void connect(const ConnectSettings& settings) = 0;
    virtual void disconnect() = 0;
    virtual ClientState state() const = 0;
    bool isConnected() const {
        return state() != ClientState::Disconnected && state() != ClientState::Connecting;
    }
    bool inLobby() const { return state() == ClientState::InLobby; }
    bool inRoom() const { return state() == ClientState::InRoom; }
    virtual const std::string& userId() const = 0;
    /// Why the last operation that returned false was refused (wrong state, over a limit).
    virtual const std::string& lastError() const = 0;

    virtual bool joinLobby() = 0;
    virtual bool leaveLobby() = 0;
    /// Lobby's visible rooms, kept current while in the lobby.
    virtual const std::vector<RoomInfo>& roomList() const = 0;

    /// Joins the open room with a free place whose properties contain all of expected,
    /// the one waiting longest first; onJoinRoomFailed(NoMatch) when there is none.
    virtual bool joinRandomRoom(const Properties& expected) = 0;
    /// No name: the server makes a unique one. A taken name fails.
    virtual bool createRoom(const std::optional<std::string>& name, const RoomOptions& options) = 0;
    virtual bool joinRoom(const std::string& name) = 0;
    virtual bool leaveRoom() = 0;

    virtual bool setRoomOpen(bool open) = 0;
    virtual bool setRoomVisible(bool visible) = 0;
    /// Merges into the room's properties; the change reaches every member.
    virtual bool setRoomProperties(const Properties& properties) = 0;
    /// Reliable, in order per sender, never cached for later joiners.
    virtual bool raiseEvent(uint8_t code, const EventContent& content,
                            EventReceivers receivers = EventReceivers::Others) = 0;

    // The current room (empty values outside a room).
    virtual const std::string& roomName() const = 0;
    virtual const Properties& roomProperties() const = 0;
    virtual int roomMaxPlayers() const = 0;
    virtual bool roomIsOpen() const = 0;
    virtual bool roomIsVisible() const = 0;
    /// Members in actor-number order.
    virtual const std::vector<Player>& players() const = 0;
    virtual int localActorNumber() const = 0;
    virtual int masterActorNumber() const = 0;
    bool isMasterClient() const { return inRoom() && localActorNumber() == masterActorNumber(); }

    /// How long the connection survives while service() is not called (the app is in the
    /// background); past it the client disconnects with BackgroundTimeout.
    virtual void setBackgroundTimeout(double seconds) = 0;
    virtual double backgroundTimeout() const = 0;

    /// Hands queued operations to the link now instead of at the next service().
    virtual void sendOutgoingCommands() = 0;
    /// Sends queued operations and delivers every callback that arrived since the last call.
    virtual void service() = 0;

    /// Listeners are called in the order they were added; adding or removing one inside a
    /// callback is safe (a removed listener gets nothing more).
    virtual void addListener(RoomsListener& listener) = 0;
    virtual void removeListener(RoomsListener& listener) = 0;
    /// Event handlers (code, content, sender) run after the listeners' onEvent.
    virtual int addEventHandler(EventHandler handler) = 0;
    virtual void removeEventHandler(int handlerId) = 0;
};

} // namespace net
