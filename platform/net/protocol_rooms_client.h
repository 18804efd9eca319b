#pragma once
// The rooms client over a protocol session: speaks the rooms operations and keeps the room's
// state.

#include <map>
#include <memory>
#include <set>

#include "platform/net/listener_list.h"
#include "platform/net/protocol_session.h"
#include "platform/net/rooms_client.h"

namespace net {

/// RoomsClient implementation shared by both bindings.
class ProtocolRoomsClient final : public RoomsClient, private SessionHandler {
public:
    /// `keepAlive` is the device's clock, shared with its chat client.
    ProtocolRoomsClient(std::unique_ptr<Link> link, std::shared_ptr<KeepAliveClock> keepAlive);

    void connect(const ConnectSettings& settings) override;
    void disconnect() override;
    ClientState state() const override { return state_; }
    const std::string& userId() const override { return session_.settings().userId; }
    const std::string& lastError() const override { return session_.lastError(); }

    bool joinLobby() override;
    bool leaveLobby() override;
    const std::vector<RoomInfo>& roomList() const override { return roomList_; }
    bool joinRandomRoom(const Properties& expected) override;
    bool createRoom(const std::optional<std::string>& name, const RoomOptions& options) override;
    bool joinRoom(const std::string& name) override;
    bool leaveRoom() override;
    bool setRoomOpen(bool open) override;
    bool setRoomVisible(bool visible) override;
    bool setRoomProperties(const Properties& properties) override;
    bool raiseEvent(uint8_t code, const EventContent& content, EventReceivers receivers) override;

    const std::string& roomName() const override { return room_.name; }
    const Properties& roomProperties() const override { return room_.props; }
    int roomMaxPlayers() const override { return room_.maxPlayers; }
    bool roomIsOpen() const override { return room_.open; }
    bool roomIsVisible() const override { return room_.visible; }
    const std::vector<Player>& players() const override { return room_.players; }
    int localActorNumber() const override { return room_.actor; }
    int masterActorNumber() const override { return room_.master; }

    void setBackgroundTimeout(double seconds) override;
    double backgroundTimeout() const override { return session_.keepAlive().backgroundTimeout(); }
    void sendOutgoingCommands() override;
    void service() override;

    void addListener(RoomsListener& listener) override { listeners_.add(listener); }
    void removeListener(RoomsListener& listener) override { listeners_.remove(listener); }
    int addEventHandler(EventHandler handler) override;
    void removeEventHandler(int handlerId) override;

private:
    struct RoomState {
        std::string name;
        Properties props;
        int maxPlayers = 0;
        bool open = false;
        bool visible = false;
        std::vector<Player> players;
        int actor = 0;
        int master = 0;
        std::set<std::string> lobbyKeys;
        /// The properties once our own changes in flight have arrived too: what a new change
        /// is weighed against, so that changes queued in one frame cannot pass the room's limit.
        Properties weighed;
    };

    /// Refuses with "op: why" unless the client is in one of the states that allow op.
    bool allowed(std::string_view op, bool inState, std::string_view why);
    bool canMatchmake() const;
    void onWelcome() override;
    void onMessage(const protocol::ServerMessage& message) override;
    void onClosed(DisconnectCause cause, ErrorCode code) override;
    void markMaster();
    const Player* findPlayer(int actor) const;
    /// Removes the listed room of that name; false when none is listed.
    bool dropRoom(const std::string& name);
    /// Puts the room in the list at its order, in place of an entry of the same name.
    void putRoom(const protocol::RoomListEntry& entry);

    ClientState state_ = ClientState::Disconnected;
    bool lobby_ = false;
    std::vector<RoomInfo> roomList_;
    std::vector<int64_t> roomOrder_; ///< each listed room's order, ascending, beside roomList_
    RoomState room_;
    ListenerList<RoomsListener> listeners_;
    std::map<int, EventHandler> eventHandlers_;
    int nextHandlerId_ = 1;
    ProtocolSession session_; // last: its destructor closes the link before the rest goes
};

} // namespace net
