#include "tests/sim/online_match.h"

#include "board/board_snapshot.h"
#include "board/game_dice_controller.h"
#include "board/ludo_game_controller.h"
#include "board/ludo_pawn_controller.h"
#include "board/room_events.h"
#include "core/game_manager.h"
#include "core/match_transcript.h"
#include "core/my_player_data.h"
#include "core/player_object.h"
#include "core/static_strings.h"
#include "match/game_finish_window_controller.h"
#include "match/game_gui_controller.h"
#include "match/local_identity.h"
#include "match/local_seat_autoplay.h"
#include "match/player_avatar_controller.h"
#include "online/matchmaking_rooms.h"
#include "platform/engine/app.h"
#include "platform/engine/frame_pacing.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/engine/ui/text.h"
#include "platform/net/backend_client.h"
#include "platform/net/bindings.h"
#include "scenes/scenes.h"
#include "server/core/log.h"
#include "server/rooms/room_service.h"
#include "server/transport/memory_transport.h"
#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

namespace online_sim {

namespace {

/// What the device's result window shows: its prize amounts by row, and the local player's row.
void readResultWindow(engine::App& app, DeviceResult& out) {
    engine::GameObject* window = app.findIncludingInactive("GameFinishWindow");
    auto* result = window != nullptr ? window->getComponent<GameFinishWindowController>() : nullptr;
    if (result == nullptr || !window->activeInHierarchy()) {
        return;
    }
    const auto rowOf = [result](const engine::GameObject* object) {
        for (const engine::GameObject* at = object; at != nullptr; at = at->parent()) {
            for (std::size_t row = 0; row < result->AvatarsMain.size(); ++row) {
                if (result->AvatarsMain[row] == at) {
                    return static_cast<int>(row);
                }
            }
        }
        return -1;
    };
    for (std::size_t prize = 0; prize < result->PrizeMainObjects.size(); ++prize) {
        const engine::GameObject* display = result->PrizeMainObjects[prize];
        if (display != nullptr && display->activeInHierarchy() &&
            result->prizeText[prize] != nullptr) {
            out.prizesShown.emplace_back(rowOf(display), result->prizeText[prize]->text);
        }
    }
    for (std::size_t row = 0; row < result->Backgrounds.size(); ++row) {
        const engine::GameObject* highlight = result->Backgrounds[row];
        if (highlight != nullptr && highlight->activeInHierarchy()) {
            out.ownRow = static_cast<int>(row);
        }
    }
}

constexpr const char* kServer = "marbolt-server";
// The shortest wait between two frames of a device: a call due a hair after a frame runs in the
// next millisecond, not in a frame of no length.
constexpr double kShortestFrame = 0.001;
// The server's housekeeping (time-outs) needs no finer grain than a tenth of a second.
constexpr std::chrono::milliseconds kServerTick{100};
// A match that starts no turn for this long has stopped moving: a fault.
constexpr double kStuckSeconds = 120;
constexpr double kSearchLimitSeconds = 120;
constexpr int kTurnLimit = 4000;
constexpr int kStartCoins = 100000;
// When the first device starts its search.
constexpr double kFirstSearchAt = 0.3;

// 64-bit FNV-1a, the same on every platform.
struct Fnv {
    std::uint64_t value = 1469598103934665603ULL;
    void add(std::int64_t v) {
        for (int i = 0; i < 8; ++i) {
            value ^= static_cast<std::uint64_t>(v >> (8 * i)) & 0xffU;
            value *= 1099511628211ULL;
        }
    }
};

/// The rooms service alone: the harness needs no accounts.
server::ServiceTable roomsOnly() {
    return {{std::string(protocol::Service::Rooms.name()), [](const server::ServiceContext& c) {
                 return std::make_unique<server::RoomService>(c.config, c.metrics, c.postToLane);
             }}};
}

/// The rooms and the backend, with password hashing cheap enough for many accounts.
server::ServiceTable withAccounts() {
    server::backend::BackendOptions options;
    options.passwords = {.memoryBytes = 64 * 1024, .passes = 1};
    return server::standardServices(options);
}

/// One device: its App with the real scenes, its rooms client and the person in front of it.
struct Device {
    Device(net::MemoryNetwork& network, server::MemoryServer& server, const std::string& userId,
           std::uint64_t seed, const net::LinkQuality& link, const Script& script,
           const Person& who, std::shared_ptr<net::BackendClient> signedIn)
        : id(userId), person(who), backend(std::move(signedIn)),
          rooms(net::makeMemoryRoomsClient(network, link, link)), app(configFor(userId, seed)) {
        engine::App::Scope scope(app);
        app.console().printLevel = engine::LogLevel::Error;
        app.setService<net::RoomsClient>(rooms);
        if (backend) {
            app.setService<net::BackendClient>(backend);
        }
        // As on a phone: the clients hand over what arrived inside the device's frame. The App
        // is a member, so the device outlives it; the frame copies this call, which stays small.
        app.addFrameService([this] {
            if (backend) {
                backend->service();
            }
            if (roomEnteredAt < 0 && rooms->inRoom()) {
                roomEnteredAt = app.time();
            }
            if (!slowFrame()) {
                rooms->service();
            }
            leaveDuringStart();
            noteDroppedBeforeMatch();
        });
        scenes::registerAll(app);
        localIdentity().backendId = id;
        GameManager& gm = GameManager::Instance();
        gm.nameMy = id;
        gm.mode = script.mode;
        gm.type = script.privateTable ? MyGameType::Private
                  : script.seats == 2 ? MyGameType::TwoPlayer
                                      : MyGameType::FourPlayer;
        gm.payoutCoins = script.stake;
        gm.requiredPlayers = script.seats;
        gm.myPlayerData = MyPlayerData(MyPlayerData::Map{
            {std::string(MyPlayerData::CoinsKey), std::to_string(kStartCoins)},
            {std::string(MyPlayerData::GamesPlayedKey), "0"},
            {std::string(MyPlayerData::TotalEarningsKey), "0"},
            {std::string(MyPlayerData::TwoPlayerWinsKey), "0"},
            {std::string(MyPlayerData::FourPlayerWinsKey), "0"},
            {std::string(MyPlayerData::PuckIndexKey), "0"},
            {std::string(MyPlayerData::DiceIndexKey), "0"},
            {std::string(MyPlayerData::SubscriptionStatusKey), "0"},
        });
        result.id = id;
        result.coinsBefore = kStartCoins;
        match_transcript::current().recording = script.transcripts;
        rooms->connect({kServer, id, server.tokenFor(id), "1.4"});
        engine::GameObject* holder = app.createObject("PlayFab");
        app.DontDestroyOnLoad(holder);
        matchmaking = holder->addComponent<MatchmakingRooms>(*rooms);
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    /// In the slow phase of the start, a frame that hands nothing over.
    bool slowFrame() {
        if (person.slowStartSeconds <= 0 || roomEnteredAt < 0 ||
            app.time() - roomEnteredAt >= person.slowStartSeconds) {
            return false;
        }
        if (person.slowStartEverySeconds <= 0 ||
            (lastHandOverAt >= 0 && app.time() - lastHandOverAt < person.slowStartEverySeconds)) {
            return true;
        }
        lastHandOverAt = app.time();
        return false;
    }

    /// The person leaves while the room counts down to the start, as his script says.
    void leaveDuringStart() {
        if (person.leaveRoomAtStartSeconds < 0 || gone || !rooms->inRoom()) {
            return;
        }
        if (rooms->roomIsOpen() || GameGUIController::Instance() != nullptr) {
            return;
        }
        if (roomClosedAt < 0) {
            roomClosedAt = app.time();
        }
        if (app.time() - roomClosedAt >= person.leaveRoomAtStartSeconds) {
            rooms->leaveRoom();
            rooms->sendOutgoingCommands();
            result.left = true;
            result.coinsAfter = GameManager::Instance().myPlayerData.GetCoins();
            gone = true;
        }
    }

    /// A device that lost its connection after it was in the room and before its match began
    /// (away too long at the start) is out of the match, as its player would be.
    void noteDroppedBeforeMatch() {
        if (gone || roomEnteredAt < 0 || rooms->state() != net::ClientState::Disconnected ||
            GameGUIController::Instance() != nullptr) {
            return;
        }
        result.left = true;
        result.coinsAfter = GameManager::Instance().myPlayerData.GetCoins();
        gone = true;
    }

    static engine::AppConfig configFor(const std::string& name, std::uint64_t seed) {
        engine::AppConfig config;
        config.deviceName = name;
        config.persistSettings = false;
        config.seed = seed;
        return config;
    }

    std::string id;
    Person person;
    // The clients outlive the App, whose components hold them.
    std::shared_ptr<net::BackendClient> backend;
    std::shared_ptr<net::RoomsClient> rooms;
    engine::App app;
    MatchmakingRooms* matchmaking = nullptr;
    GameGUIController* gui = nullptr;
    LocalSeatAutoplay* hands = nullptr;
    engine::Random habits{1};
    bool searching = false;
    double nextJoinAt = 0;
    /// App time of the last frame that handed the network over in the slow phase, -1 before.
    double lastHandOverAt = -1;
    /// App time at which the device was first seen in a room, -1 before.
    double roomEnteredAt = -1;
    /// App time at which the device first saw its room closed for the start, -1 before.
    double roomClosedAt = -1;
    /// Out of the match: left or dropped; no longer stepped.
    bool gone = false;
    /// Each device runs its frames at its own pace, as its window would.
    double lastFrameAt = 0;
    double nextFrameAt = 0;
    int ownTurns = 0;
    /// The match screen's count of players still playing, when the device last looked.
    int activeSeen = -1;
    Script::Tamper tamper;
    DeviceResult result;
};

/// The match state every device must agree on at the start of a turn: per seat its pawns, pairs,
/// home lock and whether it still plays; the placements and the seat on turn. Squares are left
/// out: their numbering depends on where the device shows each seat.
std::uint64_t matchState(const GameGUIController& gui) {
    Fnv h;
    h.add(gui.currentPlayerIndex);
    h.add(static_cast<std::int64_t>(gui.playerObjects.size()));
    for (const auto& seat : gui.playerObjects) {
        const PlayerAvatarController* panel = gui.panelOf(*seat);
        h.add(panel != nullptr && panel->Active ? 1 : 0);
        h.add(seat->canEnterHome ? 1 : 0);
        for (engine::GameObject* object : seat->pawns) {
            const auto* pawn = object->getComponent<LudoPawnController>();
            h.add(pawn->currentPosition);
            h.add(pawn->pawnInJoint != nullptr ? pawn->pawnInJoint->index : -1);
            h.add(pawn->mainInJoint ? 1 : 0);
        }
    }
    for (const auto& placed : gui.playersFinished) {
        h.add(gui.GetPlayerPosition(placed->id));
    }
    return h.value;
}

/// The state in words, for the report of a mismatch.
std::string stateText(const GameGUIController& gui) {
    std::ostringstream out;
    out << "turn of seat " << gui.currentPlayerIndex << ";";
    for (std::size_t i = 0; i < gui.playerObjects.size(); ++i) {
        const auto& seat = gui.playerObjects[i];
        const PlayerAvatarController* panel = gui.panelOf(*seat);
        out << " seat " << i << (panel != nullptr && panel->Active ? "" : " (out)") << ":";
        for (engine::GameObject* object : seat->pawns) {
            out << " " << object->getComponent<LudoPawnController>()->currentPosition;
        }
    }
    out << "; placed:";
    for (const auto& placed : gui.playersFinished) {
        out << " " << placed->id;
    }
    return out.str();
}

/// Hooks the person and the state record onto a match scene that has just started.
void takeSeat(Device& d, GameGUIController& gui, MatchResult& result) {
    d.gui = &gui;
    LudoGameController* ludo = LudoGameController::Instance();
    d.hands = d.app.createObject("Person")->addComponent<LocalSeatAutoplay>();
    d.hands->dice = gui.PlayersDices[0]->getComponent<GameDiceController>();
    d.hands->pawns = ludo->pawnsByPosition[0];
    Device* device = &d;
    gui.turnStarted = [device, &gui] {
        const Script::Tamper& tamper = device->tamper;
        if (tamper.change && static_cast<int>(device->result.turnHashes.size()) == tamper.turn) {
            tamper.change(gui);
        }
        device->result.turnHashes.push_back(matchState(gui));
        const auto& current = gui.playerObjects[static_cast<std::size_t>(gui.currentPlayerIndex)];
        if (current->id != device->id) {
            return;
        }
        const Person& p = device->person;
        const bool timeOut = device->ownTurns == p.timeOutOnTurn;
        ++device->ownTurns;
        device->hands->setEnabled(!timeOut);
        device->hands->thinkSeconds = device->habits.range(p.thinkMin, p.thinkMax);
    };
    room_events::observeSends([&gui, &result](std::uint8_t code) {
        // The last person is placed when the computer ahead of him is, on the computer's turn:
        // that announcement is the match's end, not part of the turn.
        if (!gui.AllPlayersReady || gui.FinishWindowActive ||
            code == static_cast<std::uint8_t>(EnumPhoton::FinishedGame)) {
            return;
        }
        const auto& current = gui.playerObjects[static_cast<std::size_t>(gui.currentPlayerIndex)];
        if (current->isBot) {
            ++result.eventsOnComputerTurns;
        }
    });
}

/// Notes the turn at which this device took out a seat whose player left.
void noteLeaves(Device& d) {
    for (const auto& seat : d.gui->playerObjects) {
        const PlayerAvatarController* panel = d.gui->panelOf(*seat);
        if (panel == nullptr || panel->Active || panel->finished) {
            continue;
        }
        auto& seen = d.result.leavesSeen;
        if (std::none_of(seen.begin(), seen.end(),
                         [&](const auto& entry) { return entry.first == seat->id; })) {
            seen.emplace_back(seat->id, d.gui->turnsStarted);
        }
    }
}

/// The device has nothing left to do in the match.
bool doneWithMatch(const Device& d, bool waitForResultWindow) {
    if (d.gone) {
        return true;
    }
    if (d.gui == nullptr) {
        return false;
    }
    // A placed player whose last opponent is a person waits for that person's device.
    return d.gui->FinishWindowActive ||
           (!waitForResultWindow && d.gui->iFinished && d.gui->ActivePlayersInRoom <= 1);
}

void compareStates(MatchResult& result) {
    // A device that left is compared up to the turn at which the others took its seat out: from
    // then on they play without it.
    for (DeviceResult& gone : result.devices) {
        if (!gone.left) {
            continue;
        }
        for (const DeviceResult& d : result.devices) {
            for (const auto& [id, turn] : d.leavesSeen) {
                if (id == gone.id) {
                    const auto keep = static_cast<std::size_t>(std::max(0, turn - 1));
                    gone.turnHashes.resize(std::min(gone.turnHashes.size(), keep));
                }
            }
        }
    }
    std::size_t longest = 0;
    for (const DeviceResult& d : result.devices) {
        longest = std::max(longest, d.turnHashes.size());
    }
    for (std::size_t t = 0; t < longest && !result.desync; ++t) {
        const DeviceResult* first = nullptr;
        for (const DeviceResult& d : result.devices) {
            if (t >= d.turnHashes.size()) {
                continue;
            }
            if (first == nullptr) {
                first = &d;
            } else if (d.turnHashes[t] != first->turnHashes[t]) {
                result.desync = true;
                result.desyncTurn = static_cast<int>(t);
                result.report =
                    "turn " + std::to_string(t) + ": " + first->id + " and " + d.id + " differ";
            }
        }
    }
    // Placements: every device's list is the start of the longest one.
    const DeviceResult* most = nullptr;
    for (const DeviceResult& d : result.devices) {
        if (most == nullptr || d.places.size() > most->places.size()) {
            most = &d;
        }
    }
    for (const DeviceResult& d : result.devices) {
        if (most != nullptr && !d.left &&
            !std::equal(d.places.begin(), d.places.end(), most->places.begin())) {
            result.desync = true;
            result.report += " placements of " + d.id + " and " + most->id + " differ;";
        }
    }
}

} // namespace

std::uint64_t matchSeed(std::uint64_t runSeed, int match) {
    if (match == 0) {
        return runSeed;
    }
    // splitmix64 of the run seed and the match number: neighbouring matches share no draws.
    std::uint64_t z = runSeed + 0x9e3779b97f4a7c15ULL * static_cast<std::uint64_t>(match);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

/// The world of one match: the network, the server and the devices.
struct OnlineTable::World {
    World(const Script& script, std::uint64_t seed)
        : network(seed), server(network, kServer, {}, server::randomKey(),
                                script.accounts ? withAccounts() : roomsOnly(), kServerTick) {
        engine::Random draws(seed ^ 0x5eedULL);
        privateTable = script.privateTable;
        server.server.setWaker([this] {
            std::lock_guard lock(mutex);
            ++wakes;
            woken.notify_all();
        });
        std::vector<std::shared_ptr<net::BackendClient>> backends;
        std::vector<std::string> ids;
        for (std::size_t k = 0; k < script.people.size(); ++k) {
            ids.push_back("p" + std::to_string(k + 1));
            backends.emplace_back();
            if (script.accounts) {
                backends[k] = net::makeMemoryBackendClient(network, kServer, {}, {},
                                                           std::chrono::minutes(10));
                ids[k] = signIn(*backends[k],
                                "sim-device-" + std::to_string(seed) + "-" + std::to_string(k));
            }
        }
        for (std::size_t k = 0; k < script.people.size(); ++k) {
            net::LinkQuality link;
            const int low = std::max(0, script.jitterMinMs);
            const int high = std::max(low, script.jitterMaxMs);
            const int latency = draws.range(low, (low + high) / 2 + 1);
            link.latency = std::chrono::milliseconds(latency);
            link.jitter = std::chrono::milliseconds(high - latency);
            link.loss = script.loss;
            link.jitter += std::chrono::milliseconds(script.people[k].extraJitterMs);
            devices.push_back(std::make_unique<Device>(
                network, server, ids[k], matchSeed(seed, static_cast<int>(k) + 1), link, script,
                script.people[k], backends[k]));
            devices.back()->habits = engine::Random(matchSeed(seed, 100 + static_cast<int>(k)));
            if (script.tamper.device == static_cast<int>(k)) {
                devices.back()->tamper = script.tamper;
            }
        }
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    // The devices go before the server they are connected to.
    ~World() {
        devices.clear();
        server.server.setWaker({});
    }

    /// The server's store answers from its own thread, in real time: between steps of the
    /// network, give it room until `done` holds (bounded).
    bool awaitServer(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            int seen = 0;
            {
                std::lock_guard lock(mutex);
                seen = wakes;
            }
            network.advance(std::chrono::milliseconds(20));
            std::unique_lock lock(mutex);
            woken.wait_for(lock, std::chrono::milliseconds(1), [&] { return wakes != seen; });
        }
        return done();
    }

    /// A guest account for the device; its backend id.
    std::string signIn(net::BackendClient& backend, const std::string& customId) {
        std::optional<std::string> id;
        net::BackendRequest request = backend.LoginWithCustomID(
            {StaticStrings::PlayFabTitleID(), customId, true},
            [&id](const net::LoginResult& r) { id = r.PlayFabId; },
            [&id](const net::BackendFailure& f) { id = "sign-in failed: " + f.name; });
        awaitServer([&] {
            backend.service();
            return id.has_value();
        });
        return id.value_or("sign-in timed out");
    }

    /// The account's data as the server holds it, once the writes of the match have landed.
    net::UserData serverData(net::BackendClient& backend, const std::string& accountId,
                             const std::function<bool(const net::UserData&)>& settled) {
        net::UserData data;
        for (int attempt = 0; attempt < 50; ++attempt) {
            std::optional<net::UserData> read;
            net::BackendRequest request = backend.getUserData(
                accountId, [&read](net::UserData d) { read = std::move(d); },
                [&read](const std::string&) { read = net::UserData{}; });
            awaitServer([&] {
                backend.service();
                return read.has_value();
            });
            data = read.value_or(net::UserData{});
            if (settled(data)) {
                break;
            }
        }
        return data;
    }

    /// Runs the network up to the next frame due on any device still in the match, then the
    /// frames due then.
    void step() {
        double at = now + engine::kIdleStepSeconds; // when every device has gone
        for (const auto& d : devices) {
            if (!d->gone) {
                at = std::min(at, d->nextFrameAt);
            }
        }
        const auto target =
            std::chrono::duration_cast<net::SimDuration>(std::chrono::duration<double>(at));
        if (target > network.now()) {
            network.advance(target - network.now());
        }
        now = at;
        for (std::size_t k = 0; k < devices.size(); ++k) {
            Device& d = *devices[k];
            if (!d.gone && d.nextFrameAt <= now) {
                frame(k);
            }
        }
    }

    /// One frame of device k, and what its person does around it.
    void frame(std::size_t k) {
        Device& d = *devices[k];
        engine::App::Scope scope(d.app);
        // One after the other: the first creates the room, each next one finds it.
        const bool turnToSearch =
            k == 0 ? now >= kFirstSearchAt
                   : devices[k - 1]->searching && devices[k - 1]->rooms->inRoom();
        if (!d.searching && turnToSearch) {
            search(k);
        }
        if (privateTable && k == 0 && !hostStarted && d.rooms->players().size() == devices.size()) {
            hostStarted = true; // everybody has come: the creator presses start
            d.matchmaking->StartGame();
        }
        d.app.step(static_cast<float>(now - d.lastFrameAt));
        d.lastFrameAt = now;
        if (d.gui == nullptr) {
            if (GameGUIController* gui = GameGUIController::Instance()) {
                takeSeat(d, *gui, result);
                d.hands->setEnabled(playsItself);
            }
        } else {
            // A seat goes out (left or placed) only with a change of the count of players.
            if (d.gui->ActivePlayersInRoom != d.activeSeen) {
                d.activeSeen = d.gui->ActivePlayersInRoom;
                noteLeaves(d);
            }
            actOut(d);
        }
        if (!d.gone) {
            const engine::FramePace pace = engine::framePace(d.app);
            const double displayFrame = 1.0 / std::max(1, d.person.framesPerSecond);
            d.nextFrameAt =
                now + std::max(kShortestFrame, pace.everyFrame ? displayFrame : pace.idleWait);
        }
    }

    /// Device k looks for the match: a random room of the table, or the private room under the
    /// creator's code (until the room list shows it and the join succeeds).
    void search(std::size_t k) {
        Device& d = *devices[k];
        if (!privateTable) {
            d.searching = true;
            d.matchmaking->JoinRoomAndStartGame();
            return;
        }
        if (k == 0) {
            d.searching = true;
            d.matchmaking->CreatePrivateRoom();
            return;
        }
        if (d.rooms->inRoom()) {
            d.searching = true;
            return;
        }
        const std::string& code = devices[0]->app.singleton<GameManager>().privateRoomID;
        if (d.rooms->state() == net::ClientState::Connected && !d.rooms->inLobby()) {
            d.rooms->joinLobby();
        }
        if (!code.empty() && d.rooms->inLobby() && now >= d.nextJoinAt) {
            d.nextJoinAt = now + 1.0;
            d.matchmaking->JoinByRoomID(code, kStartCoins);
        }
    }

    /// The person leaves or drops out when his script says so.
    void actOut(Device& d) {
        const int turns = d.gui->turnsStarted;
        const Person& p = d.person;
        const bool leave = p.leaveAfterTurns >= 0 && turns >= p.leaveAfterTurns;
        const bool drop = p.dropAfterTurns >= 0 && turns >= p.dropAfterTurns;
        if (!(leave || drop) || d.gui->FinishWindowActive) {
            return;
        }
        for (const auto& placed : d.gui->playersFinished) {
            d.result.places.push_back(placed->id);
        }
        d.result.left = true;
        d.result.coinsAfter = GameManager::Instance().myPlayerData.GetCoins();
        if (drop) {
            d.rooms->disconnect();
        } else {
            d.gui->LeaveGame(false);
        }
        d.rooms->service();
        room_events::observeSends({});
        d.gui = nullptr;
        d.gone = true;
    }

    bool allSeated() const {
        return std::all_of(devices.begin(), devices.end(),
                           [](const auto& d) { return d->gone || d->gui != nullptr; });
    }

    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
    net::MemoryNetwork network;
    server::MemoryServer server;
    std::vector<std::unique_ptr<Device>> devices;
    MatchResult result;
    double now = 0;
    bool playsItself = true;
    bool privateTable = false;
    bool hostStarted = false;
};

OnlineTable::OnlineTable(const Script& script, std::uint64_t seed)
    : world_(std::make_unique<World>(script, seed)) {
    server::log::setLevel(server::log::Level::Off);
    world_->playsItself = false;
    runUntil(
        [this] {
            if (!world_->allSeated()) {
                return false;
            }
            return std::all_of(world_->devices.begin(), world_->devices.end(),
                               [](const auto& d) { return d->gui->AllPlayersReady; });
        },
        kSearchLimitSeconds);
}

OnlineTable::~OnlineTable() = default;

int OnlineTable::devices() const {
    return static_cast<int>(world_->devices.size());
}

engine::App& OnlineTable::app(int k) {
    return world_->devices[static_cast<std::size_t>(k)]->app;
}

GameGUIController& OnlineTable::gui(int k) {
    return *world_->devices[static_cast<std::size_t>(k)]->gui;
}

net::RoomsClient& OnlineTable::rooms(int k) {
    return *world_->devices[static_cast<std::size_t>(k)]->rooms;
}

std::string OnlineTable::id(int k) const {
    return world_->devices[static_cast<std::size_t>(k)]->id;
}

bool OnlineTable::runUntil(const std::function<bool()>& done, double seconds) {
    const double end = world_->now + seconds;
    while (!done()) {
        if (world_->now >= end) {
            return false;
        }
        world_->step();
    }
    return true;
}

void OnlineTable::run(double seconds) {
    runUntil([] { return false; }, seconds);
}

MatchResult playMatch(const Script& script, std::uint64_t seed) {
    server::log::setLevel(server::log::Level::Off);
    OnlineTable::World world(script, seed);
    auto& devices = world.devices;
    MatchResult& result = world.result;
    double lastTurnAt = 0;
    int lastTurnCount = 0;
    while (true) {
        world.step();
        int turns = 0;
        bool allDone = true;
        for (const auto& d : devices) {
            if (d->gui != nullptr) {
                turns = std::max(turns, d->gui->turnsStarted);
                result.mostHeld = std::max(result.mostHeld, d->gui->heldEvents());
            }
            allDone = allDone && doneWithMatch(*d, script.waitForResultWindows);
        }
        result.started = result.started || world.allSeated();
        if (turns != lastTurnCount) {
            lastTurnCount = turns;
            lastTurnAt = world.now;
        }
        if (allDone && result.started) {
            result.finished = true;
            break;
        }
        if ((!result.started && world.now > kSearchLimitSeconds) ||
            (result.started && world.now - lastTurnAt > kStuckSeconds) || turns > kTurnLimit) {
            result.report = !result.started ? "the devices never all reached the match; "
                                            : "the match stopped moving; ";
            break;
        }
    }
    result.turns = lastTurnCount;
    result.virtualSeconds = world.now;
    for (auto& d : devices) {
        if (d->gui != nullptr) {
            engine::App::Scope scope(d->app);
            for (const auto& placed : d->gui->playersFinished) {
                d->result.places.push_back(placed->id);
            }
            d->result.resultWindow = d->gui->FinishWindowActive;
            d->result.seats = static_cast<int>(d->gui->playerObjects.size());
            readResultWindow(d->app, d->result);
            d->result.coinsAfter = GameManager::Instance().myPlayerData.GetCoins();
            result.computerSeats = 0;
            for (const auto& seat : d->gui->playerObjects) {
                result.computerSeats += seat->isBot ? 1 : 0;
            }
        }
        if (d->gui == nullptr && !d->gone) {
            engine::App::Scope scope(d->app);
            d->result.coinsAfter = GameManager::Instance().myPlayerData.GetCoins();
        }
        d->result.inRoomAtEnd = d->rooms->inRoom();
        result.devices.push_back(d->result);
    }
    if (script.accounts) {
        for (std::size_t k = 0; k < devices.size(); ++k) {
            Device& d = *devices[k];
            DeviceResult& out = result.devices[k];
            const std::string coins = std::to_string(out.coinsAfter);
            const net::UserData data =
                world.serverData(*d.backend, d.id, [&coins](const net::UserData& held) {
                    const auto it = held.find(std::string(MyPlayerData::CoinsKey));
                    return it != held.end() && it->second == coins;
                });
            out.serverProfile.assign(data.begin(), data.end());
        }
    }
    compareStates(result);
    if (script.transcripts) {
        for (std::size_t k = 0; k < devices.size(); ++k) {
            engine::App::Scope scope(devices[k]->app);
            const MatchTranscript& log = match_transcript::current();
            for (std::size_t i = 0; i < log.lines.size(); ++i) {
                char time[32];
                std::snprintf(time, sizeof time, "%9.2f ", i < log.times.size() ? log.times[i] : 0);
                result.devices[k].transcript.push_back(time + log.lines[i]);
            }
        }
    }
    if (result.desync || !result.finished) {
        for (auto& d : devices) {
            if (d->gui != nullptr) {
                engine::App::Scope scope(d->app);
                result.report += " " + d->id + ": " + stateText(*d->gui) + ";";
            }
        }
    }
    return result;
}

Script drawScript(std::uint64_t seed, int devices, int jitterMinMs, int jitterMaxMs) {
    engine::Random r(seed ^ 0x5c417ULL);
    Script s;
    s.seats = devices > 2 || r.range(0, 2) == 0 ? 4 : 2;
    s.mode = static_cast<MyGameMode>(r.range(0, 3));
    s.stake = 100 * r.range(1, 6);
    s.jitterMinMs = jitterMinMs;
    s.jitterMaxMs = jitterMaxMs;
    s.loss = 0.02;
    for (int k = 0; k < devices; ++k) {
        Person p;
        p.thinkMin = r.range(0.05f, 0.5f);
        p.thinkMax = p.thinkMin + r.range(0.f, 2.f);
        if (r.range(0, 4) == 0) {
            p.timeOutOnTurn = r.range(0, 6);
        }
        // Somebody leaves or drops out in some matches, never everybody.
        if (k > 0 && r.range(0, 6) == 0) {
            (r.range(0, 2) == 0 ? p.leaveAfterTurns : p.dropAfterTurns) = r.range(5, 120);
        }
        s.people.push_back(p);
    }
    // Drawn last, so the scripts of the other draws stay as they were.
    s.privateTable = r.range(0, 5) == 0;
    for (Person& p : s.people) {
        p.framesPerSecond = r.range(0, 2) == 0 ? 30 : 60;
    }
    return s;
}

std::string describe(const Script& script, std::uint64_t seed) {
    std::ostringstream out;
    static constexpr const char* kModeNames[] = {"classic", "master", "quick"};
    out << "seed " << seed << ": "
        << (script.privateTable ? "private table of " + std::to_string(script.people.size())
                                : std::to_string(script.seats) + " seats")
        << ", " << kModeNames[static_cast<int>(script.mode)] << ", stake " << script.stake
        << ", links " << script.jitterMinMs << "-" << script.jitterMaxMs << " ms";
    if (script.loss > 0) {
        out << " with " << script.loss * 100 << "% sent again";
    }
    out << ";";
    for (std::size_t k = 0; k < script.people.size(); ++k) {
        const Person& p = script.people[k];
        out << " p" << k + 1 << " thinks " << p.thinkMin << "-" << p.thinkMax << " s";
        if (p.timeOutOnTurn >= 0) {
            out << ", lets own turn " << p.timeOutOnTurn << " run out";
        }
        if (p.leaveAfterTurns >= 0) {
            out << ", leaves after turn " << p.leaveAfterTurns;
        }
        if (p.dropAfterTurns >= 0) {
            out << ", drops out after turn " << p.dropAfterTurns;
        }
        if (p.framesPerSecond != 60) {
            out << ", screen at " << p.framesPerSecond << " fps";
        }
        if (p.slowStartSeconds > 0) {
            out << ", slow for " << p.slowStartSeconds << " s in the room";
            if (p.slowStartEverySeconds > 0) {
                out << " (every " << p.slowStartEverySeconds << " s)";
            }
        }
        if (p.leaveRoomAtStartSeconds >= 0) {
            out << ", leaves " << p.leaveRoomAtStartSeconds << " s into the start";
        }
        if (p.extraJitterMs > 0) {
            out << ", up to " << p.extraJitterMs << " ms late";
        }
        out << ";";
    }
    return out.str();
}

} // namespace online_sim
