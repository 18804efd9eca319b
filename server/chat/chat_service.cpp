/*
 * Keeps who is online and who watches whom, keyed by version and user id, and answers chat
 * operations from these two maps. ChatSession::receive passes a message to handle, which picks the
 * operation by the message's type. Both maps hold raw session pointers: attach enters a session,
 * and drop must take it out before it is destroyed. Status changes reach watchers through
 * visibleStatus, so an invisible user looks the same as an absent one. Nothing here locks the
 * maps, so calls into the service must not overlap.
 */
#include "server/chat/chat_service.h"

#include <algorithm>

#include "server/core/validation.h"

namespace server {
namespace {

using protocol::ErrorCode;

// Merges several lambdas into one callable, so std::visit can choose among them by argument type.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// kOffline is what visibleStatus reports for absent and invisible users; kInvisible is a stored
// status that it hides.
constexpr int kOffline = 0;
constexpr int kInvisible = 1;
constexpr std::size_t kMaxStatusMessageBytes = protocol::kMaxStatusMessageBytes;
constexpr std::size_t kMaxPrivateMessageBytes = protocol::kMaxPrivateMessageBytes;

} // namespace

// Returns void, so a handler can refuse and leave in one statement: return fail(...).
void ChatService::fail(ChatSession& session, ErrorCode code, std::string message, std::string op) {
    metrics_.errors.fetch_add(1, std::memory_order_relaxed);
    session.peer.send(protocol::Error{code, std::move(message), std::move(op), false});
}

// The status text is blanked along with the status, since a text next to "offline" would give an
// invisible user away.
protocol::StatusUpdate ChatService::visibleStatus(const UserKey& key) const {
    const auto it = online_.find(key);
    if (it == online_.end() || it->second.status == kInvisible)
        return {key.second, kOffline, ""};
    return {key.second, it->second.status, it->second.message};
}

void ChatService::notifyWatchers(const UserKey& key) {
    const auto watchers = watchers_.find(key);
    if (watchers == watchers_.end())
        return;
    // Built once and shared by the watchers instead of being encoded again per connection.
    const auto frame = frameOf(visibleStatus(key));
    for (const auto& [id, session] : watchers->second)
        session->peer.send(frame);
}

void ChatSession::receive(const protocol::ClientMessage& message, Time) {
    service_.handle(*this, message);
}

void ChatSession::closed() {
    service_.drop(*this);
}

std::unique_ptr<ServiceSession> ChatService::attach(Peer& peer) {
    auto owned = std::make_unique<ChatSession>(*this, peer);
    auto& session = *owned;
    const UserKey key{session.peer.version(), session.peer.user()};
    auto& presence = online_[key];
    // The pointer stays valid after the return: moving the unique_ptr does not move the session.
    presence.sessions.push_back(&session);
    // Friends hear of the user's first connection; a second one changes nothing they can see.
    if (presence.sessions.size() == 1)
        notifyWatchers(key);
    return owned;
}

// Watches go first, then presence. A user who watches their own id is thus no longer notified
// through the closing session. A repeated call finds nothing left to remove.
void ChatService::drop(ChatSession& session) {
    for (const auto& user : session.friends) {
        const auto it = watchers_.find({session.peer.version(), user});
        if (it == watchers_.end())
            continue;
        it->second.erase(session.peer.id());
        if (it->second.empty())
            watchers_.erase(it);
    }
    session.friends.clear();
    const UserKey key{session.peer.version(), session.peer.user()};
    const auto it = online_.find(key);
    if (it == online_.end())
        return;
    std::erase(it->second.sessions, &session);
    if (it->second.sessions.empty()) {
        // Read before the erase destroys the entry. The notice follows the erase, so that
        // visibleStatus finds no entry and reports offline. An invisible user already looked
        // offline, and a frame now would reveal that they had been connected.
        const bool wasVisible = it->second.status != kInvisible;
        online_.erase(it);
        if (wasVisible)
            notifyWatchers(key);
    }
}

void ChatService::handle(ChatSession& session, const protocol::ClientMessage& message) {
    std::visit(Overloaded{
                   [&](const protocol::SetStatus& m) { setStatus(session, m); },
                   [&](const protocol::AddFriends& m) { addFriends(session, m); },
                   [&](const protocol::RemoveFriends& m) { removeFriends(session, m); },
                   [&](const protocol::SendPrivateMessage& m) { privateMessage(session, m); },
                   [&](const protocol::Subscribe& m) { subscribe(session, m); },
                   [&](const auto& other) {
                       // The lambdas above are exact non-template matches and win for their own
                       // types; the remaining message types land here.
                       fail(session, ErrorCode::UnknownOperation,
                            "not an operation of the chat service",
                            std::string(protocol::opName(other)));
                   },
               },
               message);
}

void ChatService::setStatus(ChatSession& session, const protocol::SetStatus& request) {
    if (request.message.size() > kMaxStatusMessageBytes)
        return fail(session, ErrorCode::BadField, "status message too long", "set_status");
    const UserKey key{session.peer.version(), session.peer.user()};
    // The presence is shared by the user's connections, so a status set on one holds for the
    // others too.
    auto& presence = online_[key];
    // Compares what friends see, not what is stored. Going from 2 to invisible sends offline,
    // while a new text set during invisibility sends nothing.
    const auto before = visibleStatus(key);
    presence.status = request.status;
    presence.message = request.message;
    const auto after = visibleStatus(key);
    if (before.status != after.status || before.message != after.message)
        notifyWatchers(key);
}

void ChatService::addFriends(ChatSession& session, const protocol::AddFriends& request) {
    // The ids and the limit are checked before anything is stored, so a refused request leaves the
    // friends as they were.
    for (const auto& user : request.users)
        if (!isValidUserId(user))
            return fail(session, ErrorCode::BadField, "bad user id", "add_friends");
    // Users already watched add 0, so a client with 256 friends may send the same list again under
    // the default limit of 256.
    std::size_t added = 0;
    for (const auto& user : request.users)
        added += session.friends.count(user) ? 0 : 1;
    if (session.friends.size() + added > static_cast<std::size_t>(config_.limits.maxFriends))
        return fail(session, ErrorCode::BadField, "too many friends", "add_friends");
    for (const auto& user : request.users) {
        const UserKey key{session.peer.version(), user};
        session.friends.insert(user);
        // emplace keeps an existing entry for this connection, so adding a friend again does not
        // double the notices. The current status is sent again all the same.
        watchers_[key].emplace(session.peer.id(), &session);
        session.peer.send(visibleStatus(key));
    }
}

void ChatService::removeFriends(ChatSession& session, const protocol::RemoveFriends& request) {
    for (const auto& user : request.users) {
        // Nothing was erased, so this session did not watch the user and has no entry to take out.
        if (!session.friends.erase(user))
            continue;
        const auto it = watchers_.find({session.peer.version(), user});
        if (it == watchers_.end())
            continue;
        it->second.erase(session.peer.id());
        // Empty entries are removed so that the map does not keep users whom nobody watches any
        // more.
        if (it->second.empty())
            watchers_.erase(it);
    }
}

void ChatService::privateMessage(ChatSession& session,
                                 const protocol::SendPrivateMessage& request) {
    if (!isValidUserId(request.to))
        return fail(session, ErrorCode::BadField, "bad user id", "private_message");
    if (request.message.size() > kMaxPrivateMessageBytes)
        return fail(session, ErrorCode::BadField, "message too long", "private_message");
    // One frame serves both sides. For a message from ann to bob the second field is "ann:bob",
    // sender first.
    const auto frame = frameOf(protocol::PrivateMessage{
        session.peer.user(), session.peer.user() + ":" + request.to, request.message});
    // An offline receiver gets nothing. The sender's copy goes out all the same: were it held
    // back for offline receivers, it would tell invisible users from offline ones.
    const auto receiver = online_.find({session.peer.version(), request.to});
    if (receiver != online_.end())
        for (auto* target : receiver->second.sessions)
            target->peer.send(frame);
    // The loop above has already reached the sender's own connections; going on would deliver the
    // message to them twice.
    if (request.to == session.peer.user())
        return;
    // The sender's own connections keep the conversation too.
    const auto sender = online_.find({session.peer.version(), session.peer.user()});
    if (sender != online_.end())
        for (auto* own : sender->second.sessions)
            own->peer.send(frame);
}

void ChatService::subscribe(ChatSession& session, const protocol::Subscribe& request) {
    for (const auto& channel : request.channels)
        if (!isValidName(channel))
            return fail(session, ErrorCode::BadField, "bad channel name", "subscribe");
    // Merged in a copy, so a refusal leaves the session's channels alone. The set counts repeats
    // once: with 15 joined, a request for one of those and a new one makes 16, which the default
    // limit admits.
    std::set<std::string> all = session.channels;
    all.insert(request.channels.begin(), request.channels.end());
    if (all.size() > static_cast<std::size_t>(config_.limits.maxChannels))
        return fail(session, ErrorCode::BadField, "too many channels", "subscribe");
    session.channels = std::move(all);
    // Echoes the channels of this request, including those joined earlier, not the full set.
    session.peer.send(protocol::Subscribed{request.channels});
}

} // namespace server
