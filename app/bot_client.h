#pragma once
// A headless player against a game server: signs in as a guest, presses the menu's online play
// button, lets the real match scene play its seat, and reports each match on a line.

#include "core/enums.h"
#include "platform/net/backend_client.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class App;
}

/// What a bot plays and how long it waits for each step.
struct BotOptions {
    int matches = 1;
    int seats = 2;
    MyGameMode mode = MyGameMode::Classic;
    double signInLimitSeconds = 60;
    double searchLimitSeconds = 120;
    /// A match that is not over by then (in match time) is left and reported unfinished.
    double matchLimitSeconds = 3600;
    /// Game speed inside a match. Signing in and searching always run at the speed of the
    /// other devices, so a faster bot still waits the quiet period a person would.
    float matchTimeScale = 1;
    /// Seconds the bot looks at the result window before it leaves for the menu.
    double resultSeconds = 2;
    /// Search only while the lobby lists an open table of the bot's seats with a free place:
    /// the second of two bots then joins the first one's table instead of opening its own.
    bool joinListedTable = false;
};

/// One match as the bot saw it.
struct BotMatch {
    std::vector<std::string> seats; ///< the seats' backend ids in the common order
    int place = 0;                  ///< 1 = first; 0 = not placed (unfinished)
    int turns = 0;                  ///< turns this device started
    bool finished = false;          ///< the result window came up
    int coinsAfter = 0;
    int stake = 0; ///< what the seat paid to play
    int prize = 0; ///< what its place won
};

/// Drives one device through sign-in, menu and matches; advanced after every frame.
class BotClient {
public:
    using Report = std::function<void(const std::string& line)>;

    BotClient(engine::App& app, BotOptions options, Report report);

    /// Takes the next step the device's screen allows; `now` is the device's time in seconds.
    void afterFrame(double now);

    bool done() const { return step_ == Step::Done; }
    /// 0 when every match reached its result window, 1 otherwise.
    int exitCode() const;
    const std::vector<BotMatch>& matches() const { return played_; }

private:
    enum class Step { SigningIn, InMenu, Searching, Playing, Results, Leaving, Saving, Done };

    void enter(Step step, double now);
    void fail(const std::string& why);
    bool tap(const std::string& path);
    void attachAutoplay();
    void matchOver(bool finished);
    bool tableListed() const;
    void readBackCoins();

    engine::App& app_;
    BotOptions options_;
    Report report_;
    Step step_ = Step::SigningIn;
    double since_ = 0;
    double pause_ = 0; ///< seconds to stay in the menu before searching again
    double now_ = 0;
    bool asked_ = false;
    bool failed_ = false;
    bool waitSaid_ = false; ///< the wait for a listed table was reported this search
    bool openSaid_ = false; ///< the own open table was reported this search
    net::BackendRequest readBack_;
    bool readBackDone_ = false;
    std::vector<BotMatch> played_;
};

/// Registers the scenes and opens the login scene for a bot's guest sign-in.
void startBotDevice(engine::App& app);

/// Prints a bot's line on stdout at once.
void printBotLine(const std::string& line);

/// Runs a bot on `app` (its online services registered) in real time until it is done;
/// prints its lines on stdout and returns the process's exit code.
int runHeadlessBot(engine::App& app, const BotOptions& options);
