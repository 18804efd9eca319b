#pragma once
// The multi-device harness: two to four complete devices (the real scenes and components on the
// headless engine) and the server core on the in-memory network, all on one virtual clock, with
// latency and jitter on every device's link. Scripted people tap their dice and pawns after a
// think time, let their clock run out, leave or drop out mid-match; computer seats fill a quiet
// room. After every turn each device's match state is hashed (read from the scene, never sent)
// and the hashes of one turn are compared across the devices.

#include "core/enums.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GameGUIController;
namespace engine {
class App;
}
namespace net {
class RoomsClient;
}

namespace online_sim {

/// What one person in front of a device does.
struct Person {
    /// Seconds before each tap, drawn anew for every turn of his.
    float thinkMin = 0.2f;
    float thinkMax = 1.5f;
    /// On this own turn (counted from 0) he does nothing and lets the clock end it; -1: never.
    int timeOutOnTurn = -1;
    /// Once the match has started this many turns on his device he presses leave; -1: never.
    int leaveAfterTurns = -1;
    /// The same, but the connection breaks instead of a leave.
    int dropAfterTurns = -1;
    /// A bad line: every message of his link may come up to this much later on top of the
    /// script's delays (0: the script's link).
    int extraJitterMs = 0;
    /// The refresh rate of his screen: while something animates, his device runs a frame this
    /// often (a slow phone draws at 30).
    int framesPerSecond = 60;
    /// A slow phone at the start: for this many seconds after its device enters the room, its
    /// frames hand the network over (both ways) only once every `slowStartEverySeconds`, or
    /// never when that is 0, so the start and the first events reach it late (0: no such phase).
    double slowStartSeconds = 0;
    double slowStartEverySeconds = 0;
    /// He leaves the room this many seconds after his device sees it closed for the start,
    /// unless his match scene is there by then (-1: never).
    double leaveRoomAtStartSeconds = -1;
};

/// One match: the table, the devices and the network.
struct Script {
    int seats = 4; ///< 2 or 4; the seats no device takes are computer players
    MyGameMode mode = MyGameMode::Classic;
    int stake = 100;
    /// Every one-way delay of a link lies in [jitterMinMs, jitterMaxMs].
    int jitterMinMs = 0;
    int jitterMaxMs = 300;
    /// Share of the messages of a link that need a retransmission: on a reliable link a lost
    /// message arrives late, and nothing behind it overtakes it.
    double loss = 0.0;
    /// One person per device, 2..seats of them.
    std::vector<Person> people;
    /// A private table: the first device creates the room under a code, the others join by
    /// that code, and the creator starts once all are in (no computer players).
    bool privateTable = false;
    /// Every device signs in to the server's backend first, and the profile writes of the match
    /// go there. The accounts get ids of the server's drawing, so the seat order (and with it
    /// the match) differs from run to run; the server's store also answers in real time.
    bool accounts = false;
    /// The match is over only when every device still in it shows its result window (a placed
    /// player's device otherwise counts as done while it waits for its last opponent's).
    bool waitForResultWindows = false;
    /// Keep every device's match log (rolls, moves, captures, placements with their times).
    bool transcripts = false;
    /// A fault put into one device, to show the harness catches it: `change` runs on device
    /// `device` at the start of its turn `turn` (counted from 0), before the state is read.
    struct Tamper {
        int device = -1;
        int turn = -1;
        std::function<void(GameGUIController&)> change;
    };
    Tamper tamper;
};

/// What one device saw.
struct DeviceResult {
    std::string id;
    /// Placements in order, as seat ids.
    std::vector<std::string> places;
    bool resultWindow = false;
    bool left = false;
    /// Seats of the match the device played, 0 when it played none.
    int seats = 0;
    /// Still in the room when the match was over (or given up).
    bool inRoomAtEnd = false;
    /// The match-state hash at the start of each turn, in turn order.
    std::vector<std::uint64_t> turnHashes;
    int coinsBefore = 0;
    int coinsAfter = 0;
    /// The device's match log, when the script keeps it.
    std::vector<std::string> transcript;
    /// The prize amounts the result window shows, each with the row (0-based, the place order) it
    /// sits on, or -1 when it belongs to no row.
    std::vector<std::pair<int, std::string>> prizesShown;
    /// The row of the result window that shows the local player, or -1.
    int ownRow = -1;
    /// With accounts: the profile as the server holds it after the match.
    std::vector<std::pair<std::string, std::string>> serverProfile;
    /// For each seat id that left: the turn count of this device when it took that seat out.
    std::vector<std::pair<std::string, int>> leavesSeen;
};

/// What happened in one match.
struct MatchResult {
    bool started = false;
    /// Every device still in the match reached the result window.
    bool finished = false;
    /// Two devices had different states at the start of one turn.
    bool desync = false;
    /// The first turn at which the states differ, and what differed.
    int desyncTurn = -1;
    std::string report;
    int turns = 0;
    int computerSeats = 0;
    /// Turn events raised by all devices while a computer seat was on turn (on the raiser's
    /// device); the placement of the last person, which may fall on a computer's turn, is none.
    int eventsOnComputerTurns = 0;
    /// Most turn events a device held back at once, waiting for its turn to come.
    int mostHeld = 0;
    double virtualSeconds = 0;
    std::vector<DeviceResult> devices;
};

/// The devices of one match stopped where every device has given its first turn: the people do
/// nothing by themselves, and a test acts through the devices and runs the clock.
class OnlineTable {
public:
    OnlineTable(const Script& script, std::uint64_t seed);
    ~OnlineTable();
    OnlineTable(const OnlineTable&) = delete;
    OnlineTable& operator=(const OnlineTable&) = delete;

    int devices() const;
    engine::App& app(int k);
    GameGUIController& gui(int k);
    net::RoomsClient& rooms(int k);
    std::string id(int k) const;
    /// Steps every device and the network until `done` holds, at most `seconds` of virtual time.
    bool runUntil(const std::function<bool()>& done, double seconds);
    void run(double seconds);

    struct World;

private:
    std::unique_ptr<World> world_;
};

/// Plays one match; the same script and seed give the same match.
MatchResult playMatch(const Script& script, std::uint64_t seed);

/// A script drawn from the seed: table, mode and the people's habits (some let the clock run
/// out, some leave or drop out).
Script drawScript(std::uint64_t seed, int devices, int jitterMinMs, int jitterMaxMs);

/// The seed of match `match` of a run (match 0 plays on the run's seed itself).
std::uint64_t matchSeed(std::uint64_t runSeed, int match);

/// The script in words, and the command that plays this match again.
std::string describe(const Script& script, std::uint64_t seed);

} // namespace online_sim
