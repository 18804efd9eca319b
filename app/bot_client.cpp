/*
 * Plays whole matches without a person by pressing the menu's buttons and handing the local seat
 * to an autoplay component. BotClient is a state machine: afterFrame runs after each app step,
 * checks the current Step and calls enter() to move on, from signing in through menu, search,
 * match and results, then back to the menu or on to saving. The time limits are measured from the
 * last enter(). fail() ends the run from any step, and exitCode() sums it up once done.
 */
#include "bot_client.h"

#include "board/game_dice_controller.h"
#include "board/ludo_game_controller.h"
#include "core/game_manager.h"
#include "core/my_player_data.h"
#include "core/player_object.h"
#include "match/game_gui_controller.h"
#include "match/local_seat_autoplay.h"
#include "online/facebook_manager.h"
#include "online/play_fab_manager.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/net/rooms_client.h"
#include "scenes/login_scene.h"
#include "scenes/scenes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

/// Most match time one frame of a headless bot moves on: what a frame of the loop below
/// moves at the highest time scale on a quick machine.
constexpr float kLongestMatchStepSeconds = 0.5f;

bool shown(engine::App& app, const std::string& path) {
    // An object that is missing and one hidden by an inactive parent both count as not shown.
    const engine::GameObject* object = app.sceneRoot().findChild(path);
    return object != nullptr && object->activeInHierarchy();
}

std::string joined(const std::vector<std::string>& ids) {
    std::string text;
    for (const std::string& id : ids) {
        text += (text.empty() ? "" : " ") + id;
    }
    return text;
}

} // namespace

BotClient::BotClient(engine::App& app, BotOptions options, Report report)
    : app_(app), options_(options), report_(std::move(report)) {}

void BotClient::enter(Step step, double now) {
    step_ = step;
    // Restarts the clock that every limit and pause in afterFrame is measured against, so anything
    // that needs the old step's duration must be read before this call.
    since_ = now;
    // Only the match runs fast; menus, searches and saving keep normal speed.
    app_.timeScale = step == Step::Playing ? options_.matchTimeScale : 1;
}

void BotClient::fail(const std::string& why) {
    report_("failed: " + why);
    failed_ = true;
    // Moving to Done is what ends the loop in runHeadlessBot; the flag makes the exit code 1 even
    // if all matches had finished.
    enter(Step::Done, now_);
}

int BotClient::exitCode() const {
    // True for an empty list as well, which is why the number of matches is compared too: 2
    // finished of 3 asked for still gives exit code 1.
    const bool allFinished =
        std::all_of(played_.begin(), played_.end(), [](const BotMatch& m) { return m.finished; });
    return !failed_ && allFinished && static_cast<int>(played_.size()) == options_.matches ? 0 : 1;
}

bool BotClient::tap(const std::string& path) {
    engine::GameObject* object = app_.sceneRoot().findChild(path);
    auto* button = object != nullptr ? object->getComponent<engine::Button>() : nullptr;
    // False when the object is missing, has no button, or the click is not accepted, so a caller
    // can tell a press that worked.
    return button != nullptr && button->click();
}

void BotClient::attachAutoplay() {
    GameGUIController* gui = GameGUIController::Instance();
    LudoGameController* ludo = LudoGameController::Instance();
    if (gui == nullptr || ludo == nullptr || gui->PlayersDices[0] == nullptr) {
        return;
    }
    // The local seat sits at position 0 on every device.
    auto* autoplay = app_.createObject("BotAutoplay")->addComponent<LocalSeatAutoplay>();
    autoplay->dice = gui->PlayersDices[0]->getComponent<GameDiceController>();
    autoplay->pawns = ludo->pawnsByPosition[0];
    // The entry is added at the start of the match; matchOver later completes it, and exitCode
    // counts it.
    BotMatch match;
    for (const auto& seat : gui->playerObjects) {
        match.seats.push_back(seat->id);
    }
    played_.push_back(match);
    report_("match " + std::to_string(played_.size()) +
            " started: " + std::to_string(match.seats.size()) + " seats: " + joined(match.seats));
}

void BotClient::matchOver(bool finished) {
    GameGUIController* gui = GameGUIController::Instance();
    // Completes the entry that attachAutoplay added, so there must be one already.
    BotMatch& match = played_.back();
    match.finished = finished;
    match.turns = gui->turnsStarted;
    for (std::size_t i = 0; i < gui->playersFinished.size(); ++i) {
        // The position in the finishing list gives the place: found at index 1, the bot came
        // second and gets secondPlacePrize. Places below second win nothing.
        if (gui->playersFinished[i]->id == gui->myId) {
            match.place = static_cast<int>(i) + 1;
        }
    }
    GameManager& gm = GameManager::Instance();
    match.coinsAfter = gm.myPlayerData.GetCoins();
    match.stake = gm.playsForCoins() ? gm.payoutCoins : 0;
    match.prize = match.place == 1   ? gui->firstPlacePrize
                  : match.place == 2 ? gui->secondPlacePrize
                                     : 0;
    const std::string number = "match " + std::to_string(played_.size());
    // Uses since_ while it still holds the start of the match; the enter() calls below overwrite
    // it.
    const std::string played = std::to_string(match.turns) + " turns in " +
                               std::to_string(static_cast<int>(now_ - since_)) + " s, coins " +
                               std::to_string(match.coinsAfter);
    if (finished) {
        report_(number + " result: place " + std::to_string(match.place) + " of " +
                std::to_string(match.seats.size()) + " after " + played + ", stake " +
                std::to_string(match.stake) + ", prize " + std::to_string(match.prize));
        enter(Step::Results, now_);
        return;
    }
    // A match stopped by the time limit skips the results pause and leaves at once. Its finished
    // flag stays false, so the run ends with exit code 1 even if later matches finish.
    report_(number + " unfinished: left after " + played);
    gui->LeaveGame(true);
    enter(Step::Leaving, now_);
}

bool BotClient::tableListed() const {
    const auto* rooms = app_.service<net::RoomsClient>();
    if (rooms == nullptr) {
        return false;
    }
    const auto& listed = rooms->roomList();
    return std::any_of(listed.begin(), listed.end(), [this](const net::RoomInfo& room) {
        // A random table lists its match key; a private one only its stake.
        return room.isOpen && room.maxPlayers == options_.seats &&
               room.playerCount < room.maxPlayers && room.customProperties.contains("m");
    });
}

void BotClient::readBackCoins() {
    auto* backend = app_.service<net::BackendClient>();
    PlayFabManager* playFab = GameManager::Instance().playfabManager;
    if (backend == nullptr || playFab == nullptr) {
        fail("no backend to read the profile back from");
        return;
    }
    // The backend answers one request after the other, so this answer comes after those of
    // every profile write the matches sent: the process may end without losing one.
    readBack_ = backend->getUserData(
        playFab->PlayFabId,
        [this](const net::UserData& data) {
            const auto coins = data.find(std::string(MyPlayerData::CoinsKey));
            // A profile without the coins entry is reported as "none" and still counts as an
            // answer.
            report_("coins on the server " + (coins != data.end() ? coins->second : "none"));
            readBackDone_ = true;
        },
        [this](const std::string& message) {
            fail("the profile could not be read back: " + message);
        });
}

void BotClient::afterFrame(double now) {
    // Kept for fail() and matchOver(), which take no time of their own and are also reached from
    // backend callbacks.
    now_ = now;
    const double waited = now - since_;
    const std::string scene = app_.scenes().activeSceneName();
    GameManager& gm = GameManager::Instance();
    switch (step_) {
    case Step::SigningIn: {
        FacebookManager* fb = gm.facebookManager;
        // The login is requested once, in the first frame that has a manager for it; later frames
        // only wait for the result.
        if (!asked_ && fb != nullptr) {
            asked_ = true;
            fb->GuestLogin();
        }
        auto* rooms = app_.service<net::RoomsClient>();
        // The menu scene alone is not enough: the search needs the lobby, and the report reads the
        // account id.
        if (scene == scenes::kMenuScene && gm.playfabManager && rooms != nullptr &&
            rooms->inLobby()) {
            report_("signed in: account " + gm.playfabManager->PlayFabId + " name " + gm.nameMy +
                    " coins " + std::to_string(gm.myPlayerData.GetCoins()));
            enter(Step::InMenu, now);
        } else if (waited > options_.signInLimitSeconds) {
            fail("no menu after signing in");
        }
        break;
    }
    case Step::InMenu:
        // Stays until the menu is up, the search canvas is gone, and the random pause chosen after
        // the previous match is over.
        if (scene != scenes::kMenuScene || shown(app_, "Canvas/MatchPlayersCanvas") ||
            waited < pause_) {
            break;
        }
        if (options_.joinListedTable && !tableListed()) {
            // The flag keeps the line from being printed each frame; it is cleared once a table
            // turns up.
            if (!waitSaid_) {
                waitSaid_ = true;
                report_("waiting for a listed table");
            }
            if (waited > options_.searchLimitSeconds) {
                fail("no table was listed");
            }
            break;
        }
        waitSaid_ = false;
        openSaid_ = false;
        // The menu's table button, then the table selector at its first stake.
        tap(options_.seats == 2 ? "Canvas/MainMenu/TwoPlayers" : "Canvas/MainMenu/FourPlayers");
        {
            // Indexed by the numeric value of the mode, so the order must match that enum. A
            // failed press of the table or mode button is ignored; only Play decides below.
            const char* modes[] = {"CLASSIC", "MASTER", "QUICK"};
            tap(std::string("Canvas/GameConfigurationScreen/Mode") +
                modes[static_cast<int>(options_.mode)]);
        }
        if (!tap("Canvas/GameConfigurationScreen/Play")) {
            // Pressing Play can succeed and still open the coin warning, so that window is checked
            // right after the press.
            fail("the menu has no online play button");
        } else if (shown(app_, "Canvas/NotEnoughCoins")) {
            fail("not enough coins for the table");
        } else {
            report_("searching: " + std::to_string(options_.seats) + " seats");
            enter(Step::Searching, now);
        }
        break;
    case Step::Searching: {
        const auto* rooms = app_.service<net::RoomsClient>();
        // Alone in an open room means that this bot's own table is waiting for others.
        if (!openSaid_ && rooms != nullptr && rooms->inRoom() && rooms->players().size() == 1 &&
            rooms->roomIsOpen()) {
            // Something outside (a script starting a second bot) may wait for this line.
            openSaid_ = true;
            report_("table open: " + rooms->roomName());
        }
        // Once the match has seated everyone (its first frame has run).
        if (scene == scenes::kGameScene && GameGUIController::Instance() != nullptr &&
            !GameGUIController::Instance()->playerObjects.empty()) {
            // The autoplay is attached before the step changes, so the match is already recorded
            // when Playing looks for its end.
            attachAutoplay();
            enter(Step::Playing, now);
        } else if (scene == scenes::kMenuScene && !shown(app_, "Canvas/MatchPlayersCanvas") &&
                   waited > 1) {
            // The wait of more than a second keeps the moment just after Play from being taken for
            // an abandoned search. Going back restarts the clock, so each attempt gets the full
            // search limit.
            enter(Step::InMenu, now); // the search was given up: try again
        } else if (waited > options_.searchLimitSeconds) {
            fail("no match found");
        }
        break;
    }
    case Step::Playing: {
        // The search includes hidden objects, so finding the window proves nothing; it must also
        // be active.
        const engine::GameObject* results = app_.findIncludingInactive("GameFinishWindow");
        if (results != nullptr && results->activeInHierarchy()) {
            matchOver(true);
        } else if (waited > options_.matchLimitSeconds) {
            matchOver(false);
        }
        break;
    }
    case Step::Results:
        if (waited >= options_.resultSeconds) {
            if (GameGUIController* gui = GameGUIController::Instance()) {
                gui->LeaveGame(true);
            }
            enter(Step::Leaving, now);
        }
        break;
    case Step::Leaving:
        if (scene == scenes::kMenuScene) {
            const bool more = static_cast<int>(played_.size()) < options_.matches;
            // Bots that finished together would search at the same moment, and each open a
            // table of its own: a pause of its own lets one of them find the other's.
            pause_ = app_.random().range(1.f, 4.f);
            if (more) {
                enter(Step::InMenu, now);
            } else {
                // Entered before the request is sent: readBackCoins may fail at once, and its move
                // to Done must not be overwritten by Saving.
                enter(Step::Saving, now);
                readBackCoins();
            }
        }
        break;
    case Step::Saving:
        if (readBackDone_) {
            enter(Step::Done, now);
        } else if (waited > options_.signInLimitSeconds) {
            fail("no answer from the backend");
        }
        break;
    case Step::Done:
        break;
    }
}

void startBotDevice(engine::App& app) {
    // Makes this App the current one while the singletons below are used.
    engine::App::Scope scope(app);
    scenes::registerAll(app);
    // The guest login is the one asked for, not the one this profile remembers.
    GameManager::Instance().logged = true;
    // The scenes must be registered first, or the login scene could not be found by name.
    app.scenes().LoadScene(scenes::kLoginScene);
}

void printBotLine(const std::string& line) {
    std::printf("%s\n", line.c_str());
    // Flushed line by line, so that a script reading through a pipe sees each line as it happens.
    std::fflush(stdout);
}

int runHeadlessBot(engine::App& app, const BotOptions& options) {
    engine::App::Scope scope(app);
    startBotDevice(app);
    BotClient bot(app, options, printBotLine);
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    while (!bot.done()) {
        const auto now = std::chrono::steady_clock::now();
        // A slow frame (a loaded machine, a sanitizer build) slows the game down instead of
        // letting it leap: a fast match then takes the same steps as on a quick machine.
        const float longest = kLongestMatchStepSeconds / std::max(app.timeScale, 1.f);
        // At time scale 10 the longest step is 0.5 / 10 = 0.05 s, which moves the match on by 0.5
        // s. Scales below 1 are treated as 1, which caps the step at 0.5 s.
        app.step(std::min(std::chrono::duration<float>(now - last).count(), longest));
        // Takes the time read before the step, so the step and the sleep both count towards the
        // next frame.
        last = now;
        bot.afterFrame(app.preciseTime());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    int finished = 0;
    for (const BotMatch& match : bot.matches()) {
        finished += match.finished ? 1 : 0;
    }
    std::printf("matches: %zu finished: %d\n", bot.matches().size(), finished);
    return bot.exitCode();
}
