#include "platform/net/protocol_rooms_client.h"

#include <algorithm>

namespace net {
namespace {

template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

Properties withChanges(Properties props, const protocol::PropertyChanges& changes) {
    for (const auto& [key, value] : changes) {
        if (value)
            props[key] = *value;
        else
            props.erase(key);
    }
    return props;
}

} // namespace

DisconnectCause causeOf(protocol::ErrorCode refusal, DisconnectCause linkCause) {
    using protocol::ErrorCode;
    if (linkCause == DisconnectCause::ClientDisconnect ||
        linkCause == DisconnectCause::BackgroundTimeout)
        return linkCause;
    switch (refusal) {
    case ErrorCode::None:
        return linkCause;
    case ErrorCode::IdleTimeout:
    case ErrorCode::HandshakeTimeout:
        return DisconnectCause::ServerTimeout;
    case ErrorCode::ServerShutdown:
        return DisconnectCause::ServerShutdown;
    default:
        return DisconnectCause::Refused;
    }
}

ProtocolRoomsClient::ProtocolRoomsClient(std::unique_ptr<Link> link) : link_(std::move(link)) {}

ProtocolRoomsClient::~ProtocolRoomsClient() {
    if (state_ != ClientState::Disconnected)
        link_->close();
}

void ProtocolRoomsClient::connect(const ConnectSettings& settings) {
    if (state_ != ClientState::Disconnected)
        return;
    settings_ = settings;
    state_ = ClientState::Connecting;
    refusal_ = protocol::ErrorCode::None;
    outgoing_.clear();
    openLink(*link_, settings, protocol::Service::Rooms, backgroundTimeout_);
}

void ProtocolRoomsClient::disconnect() {
    if (state_ == ClientState::Disconnected)
        return;
    sendOutgoingCommands();
    link_->close();
}

bool ProtocolRoomsClient::queue(const protocol::ClientMessage& message) {
    outgoing_.push_back(protocol::encode(message));
    return true;
}

bool ProtocolRoomsClient::canMatchmake() const {
    return state_ == ClientState::Connected || state_ == ClientState::InLobby;
}

bool ProtocolRoomsClient::joinLobby() {
    if (!canMatchmake())
        return false;
    return queue(protocol::JoinLobby{});
}

bool ProtocolRoomsClient::leaveLobby() {
    if (!lobby_ || state_ != ClientState::InLobby)
        return false;
    return queue(protocol::LeaveLobby{});
}

bool ProtocolRoomsClient::joinRandomRoom(const Properties& expected) {
    if (!canMatchmake())
        return false;
    state_ = ClientState::Joining;
    return queue(protocol::JoinRandom{expected});
}

bool ProtocolRoomsClient::createRoom(const std::optional<std::string>& name,
                                     const RoomOptions& options) {
    if (!canMatchmake())
        return false;
    state_ = ClientState::Joining;
    return queue(protocol::CreateRoom{name, options.maxPlayers, options.isOpen, options.isVisible,
                                      options.customRoomProperties,
                                      options.customRoomPropertiesForLobby});
}

bool ProtocolRoomsClient::joinRoom(const std::string& name) {
    if (!canMatchmake())
        return false;
    state_ = ClientState::Joining;
    return queue(protocol::JoinRoom{name});
}

bool ProtocolRoomsClient::leaveRoom() {
    if (state_ != ClientState::InRoom)
        return false;
    state_ = ClientState::Leaving;
    return queue(protocol::LeaveRoom{});
}

bool ProtocolRoomsClient::setRoomOpen(bool open) {
    if (state_ != ClientState::InRoom)
        return false;
    return queue(protocol::SetRoomFlags{open, std::nullopt});
}

bool ProtocolRoomsClient::setRoomVisible(bool visible) {
    if (state_ != ClientState::InRoom)
        return false;
    return queue(protocol::SetRoomFlags{std::nullopt, visible});
}

bool ProtocolRoomsClient::setRoomProperties(const Properties& properties) {
    if (state_ != ClientState::InRoom)
        return false;
    protocol::PropertyChanges changes;
    for (const auto& [key, value] : properties)
        changes.emplace(key, value);
    return queue(protocol::SetProperties{changes});
}

bool ProtocolRoomsClient::raiseEvent(uint8_t code, const EventContent& content,
                                     EventReceivers receivers) {
    if (state_ != ClientState::InRoom)
        return false;
    return queue(protocol::RaiseEvent{code, content, receivers == EventReceivers::All});
}

void ProtocolRoomsClient::setBackgroundTimeout(double seconds) {
    backgroundTimeout_ = std::max(0.0, seconds);
    link_->setBackgroundTimeout(backgroundTimeout_);
}

void ProtocolRoomsClient::sendOutgoingCommands() {
    if (outgoing_.empty())
        return;
    if (state_ == ClientState::Disconnected) {
        outgoing_.clear();
        return;
    }
    std::string frame;
    for (const auto& message : outgoing_) {
        if (!frame.empty())
            frame.push_back('\n');
        frame += message;
    }
    outgoing_.clear();
    link_->send(std::move(frame));
}

int ProtocolRoomsClient::addEventHandler(EventHandler handler) {
    const int id = nextHandlerId_++;
    eventHandlers_.emplace(id, std::move(handler));
    return id;
}

void ProtocolRoomsClient::removeEventHandler(int handlerId) {
    eventHandlers_.erase(handlerId);
}

void ProtocolRoomsClient::service() {
    link_->serviced();
    sendOutgoingCommands();
    std::vector<LinkEvent> events;
    link_->poll(events);
    for (auto& event : events) {
        if (state_ == ClientState::Disconnected)
            break;
        if (event.kind == LinkEvent::Kind::Closed) {
            closed(event.cause);
            break;
        }
        protocol::forEachLine(event.frame, [&](std::string_view line) {
            if (state_ == ClientState::Disconnected)
                return;
            auto decoded = protocol::decodeServerMessage(line);
            if (auto* message = std::get_if<protocol::ServerMessage>(&decoded))
                handle(*message);
        });
    }
    sendOutgoingCommands(); // answers queued by callbacks go out this frame
}

void ProtocolRoomsClient::closed(DisconnectCause cause) {
    const bool wasUp = state_ != ClientState::Connecting;
    state_ = ClientState::Disconnected;
    lobby_ = false;
    room_ = {};
    roomList_.clear();
    outgoing_.clear();
    auto finalCause = causeOf(refusal_, cause);
    if (!wasUp && finalCause == DisconnectCause::ConnectionLost)
        finalCause = DisconnectCause::ConnectFailed;
    const auto code = refusal_;
    listeners_.each([&](RoomsListener& l) { l.onDisconnected(finalCause, code); });
}

const Player* ProtocolRoomsClient::findPlayer(int actor) const {
    for (const auto& p : room_.players)
        if (p.actorNumber == actor)
            return &p;
    return nullptr;
}

void ProtocolRoomsClient::markMaster() {
    for (auto& p : room_.players)
        p.isMasterClient = p.actorNumber == room_.master;
}

void ProtocolRoomsClient::handle(const protocol::ServerMessage& message) {
    const bool inRoom = state_ == ClientState::InRoom;
    std::visit(
        Overloaded{
            [&](const protocol::Welcome&) {
                if (state_ != ClientState::Connecting)
                    return;
                state_ = ClientState::Connected;
                listeners_.each([](RoomsListener& l) { l.onConnected(); });
            },
            [&](const protocol::Pong&) {},
            [&](const protocol::Error& e) {
                if (e.fatal) {
                    refusal_ = e.code;
                    return;
                }
                if (e.op == "join_random" || e.op == "join_room" || e.op == "create_room") {
                    if (state_ != ClientState::Joining)
                        return;
                    state_ = lobby_ ? ClientState::InLobby : ClientState::Connected;
                    if (e.op == "create_room")
                        listeners_.each(
                            [&](RoomsListener& l) { l.onCreateRoomFailed(e.code, e.message); });
                    else
                        listeners_.each(
                            [&](RoomsListener& l) { l.onJoinRoomFailed(e.code, e.message); });
                }
            },
            [&](const protocol::LobbyJoined&) {
                lobby_ = true;
                if (state_ == ClientState::Connected)
                    state_ = ClientState::InLobby;
                listeners_.each([](RoomsListener& l) { l.onJoinedLobby(); });
            },
            [&](const protocol::LobbyLeft&) {
                lobby_ = false;
                roomList_.clear();
                if (state_ == ClientState::InLobby)
                    state_ = ClientState::Connected;
                listeners_.each([](RoomsListener& l) { l.onLeftLobby(); });
            },
            [&](const protocol::RoomList& list) {
                if (!lobby_)
                    return;
                roomList_.clear();
                for (const auto& r : list.rooms)
                    roomList_.push_back(RoomInfo{r.name, r.players, r.maxPlayers, r.open, r.props});
                listeners_.each([&](RoomsListener& l) { l.onRoomListUpdate(roomList_); });
            },
            [&](const protocol::RoomCreated&) {
                listeners_.each([](RoomsListener& l) { l.onCreatedRoom(); });
            },
            [&](const protocol::RoomJoined& joined) {
                room_ = {};
                room_.name = joined.name;
                room_.props = joined.props;
                room_.maxPlayers = joined.maxPlayers;
                room_.open = joined.open;
                room_.visible = joined.visible;
                room_.actor = joined.actor;
                room_.master = joined.master;
                for (const auto& m : joined.players)
                    room_.players.push_back({m.actor, m.user, m.user, false});
                markMaster();
                state_ = ClientState::InRoom;
                listeners_.each([](RoomsListener& l) { l.onJoinedRoom(); });
            },
            [&](const protocol::RoomLeft&) {
                room_ = {};
                state_ = ClientState::Connected;
                listeners_.each([](RoomsListener& l) { l.onLeftRoom(); });
                // Back outside any room, as after connecting.
                if (state_ == ClientState::Connected)
                    listeners_.each([](RoomsListener& l) { l.onConnected(); });
            },
            [&](const protocol::PlayerEntered& entered) {
                if (!inRoom)
                    return;
                room_.players.push_back(
                    {entered.player.actor, entered.player.user, entered.player.user, false});
                markMaster();
                const auto player = room_.players.back();
                listeners_.each([&](RoomsListener& l) { l.onPlayerEntered(player); });
            },
            [&](const protocol::PlayerLeft& left) {
                if (!inRoom)
                    return;
                const auto* found = findPlayer(left.actor);
                if (!found)
                    return;
                const auto player = *found;
                std::erase_if(room_.players,
                              [&](const Player& p) { return p.actorNumber == left.actor; });
                listeners_.each([&](RoomsListener& l) { l.onPlayerLeft(player); });
            },
            [&](const protocol::MasterSwitched& switched) {
                if (!inRoom)
                    return;
                room_.master = switched.actor;
                markMaster();
                const auto* master = findPlayer(switched.actor);
                if (!master)
                    return;
                const auto player = *master;
                listeners_.each([&](RoomsListener& l) { l.onMasterClientSwitched(player); });
            },
            [&](const protocol::PropertiesChanged& changed) {
                if (!inRoom)
                    return;
                room_.props = withChanges(std::move(room_.props), changed.props);
                Properties set;
                for (const auto& [key, value] : changed.props)
                    if (value)
                        set.emplace(key, *value);
                listeners_.each([&](RoomsListener& l) { l.onRoomPropertiesChanged(set); });
            },
            [&](const protocol::RoomFlags& flags) {
                if (!inRoom)
                    return;
                room_.open = flags.open;
                room_.visible = flags.visible;
            },
            [&](const protocol::Event& event) {
                if (!inRoom)
                    return;
                listeners_.each(
                    [&](RoomsListener& l) { l.onEvent(event.code, event.content, event.sender); });
                const auto handlers = eventHandlers_;
                for (const auto& [id, handler] : handlers)
                    if (eventHandlers_.count(id))
                        handler(event.code, event.content, event.sender);
            },
            [&](const auto&) {}, // chat messages never come on a rooms connection
        },
        message);
}

} // namespace net
