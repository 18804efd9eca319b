/*
 * Checks the game manager as the registry shared by the scenes of one app. Scene loaders and a
 * small board component fill its references; loading another scene or destroying a target must
 * then make them read null without any code clearing them. Further tests show that the instance
 * belongs to the app whose scope is active and outlives scene loads, and that resetting it clears
 * the match state but leaves the chosen table. An App::Scope must be open before the instance is
 * asked for.
 */
#include "core/game_manager.h"
#include "core/i_mini_game.h"
#include "core/player_object.h"
#include "platform/engine/app.h"
#include "platform/engine/ui/text.h"
#include "tests/support/memory_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

/// The board game of a match scene, registered as the game manager's mini game while it lives.
class Board : public engine::Component, public IMiniGame {
public:
    // Registers itself but never takes itself out again, so a null miniGame after the board is
    // gone has to come from the reference and not from this class.
    void Awake() override { GameManager::Instance().miniGame = this; }
    void setMyTurn() override { ++turns; }
    void setOpponentTurn() override { ++turns; }
    void CheckShot() override {}
    void BotTurn(bool) override { ++turns; }
    // Gives the turn calls something to write to, so a call through miniGame really touches the
    // board's memory.
    int turns = 0;
};

/// What the registry refers to at one moment: which of its references still read a target.
struct Registered {
    // The order matters: registered() and the step table fill these flags by position, not by
    // name.
    bool coinsText, avatarImage, tables, connectionLost, miniGame;
    // Lets a step compare all five references in one check.
    bool operator==(const Registered&) const = default;
};

// Used by the test framework when a comparison fails, so the report names each reference instead
// of showing raw bytes.
std::ostream& operator<<(std::ostream& out, const Registered& r) {
    return out << "coinsText " << r.coinsText << ", avatarImage " << r.avatarImage << ", tables "
               << r.tables << ", connectionLost " << r.connectionLost << ", miniGame "
               << r.miniGame;
}

Registered registered(const GameManager& gm) {
    return {gm.coinsTextMenu != nullptr, gm.menuAvatarImage != nullptr, gm.tablesCanvas != nullptr,
            gm.connectionLost != nullptr, gm.miniGame != nullptr};
}

// Walks one registry through loads and single destructions and compares all five references after
// each, which also shows that losing one target leaves the others readable.
TEST(GameManager, RegisteredObjectsAndComponentsReadEmptyOnceTheyGo) {
    engine::App app(memoryConfig("d"));
    engine::App::Scope scope(app);
    GameManager& gm = GameManager::Instance();
    // Loading the menu fills its three references anew each time, so they read a target again
    // after a match has emptied them.
    app.scenes().registerScene("MenuScene", 0, [&gm](engine::App& a) {
        engine::GameObject* menu = a.createObject("Menu");
        gm.coinsTextMenu = menu->createChild("Coins")->addComponent<engine::Text>("100");
        gm.menuAvatarImage = menu->createChild("Avatar")->addComponent<engine::Image>();
        gm.tablesCanvas = menu->createChild("Tables");
        // The notice survives scene loads, so on the way back to the menu it is still registered
        // and must not be created a second time.
        if (!gm.connectionLost) {
            engine::GameObject* lost = a.createObject("ConnectionLost");
            a.DontDestroyOnLoad(lost);
            gm.connectionLost = lost;
        }
    });
    app.scenes().registerScene(
        "GameScene", 1, [](engine::App& a) { a.createObject("Board")->addComponent<Board>(); });

    // One action and the state expected after it. The steps build on each other and cannot be
    // reordered: once the survivor is destroyed no later step loads the menu, so connectionLost
    // stays false to the end.
    struct Step {
        const char* what;
        std::function<void()> act;
        Registered after;
    };
    const Step steps[] = {
        {"menu loaded",
         [&] { app.scenes().LoadScene("MenuScene"); },
         {true, true, true, true, false}},
        {"match loaded",
         [&] { app.scenes().LoadScene("GameScene"); },
         {false, false, false, true, true}},
        {"back to the menu",
         [&] { app.scenes().LoadScene("MenuScene"); },
         {true, true, true, true, false}},
        {"coins text alone destroyed",
         [&] { app.destroy(gm.coinsTextMenu.get()); },
         {false, true, true, true, false}},
        {"survivor destroyed",
         [&] { app.destroy(gm.connectionLost.get()); },
         {false, true, true, false, false}},
        {"match loaded again",
         [&] { app.scenes().LoadScene("GameScene"); },
         {false, false, false, false, true}},
        {"board destroyed",
         [&] { app.destroy(app.find("Board")); },
         {false, false, false, false, false}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // One frame passes between the action and the check, so that loading and destroying have
        // taken effect when the references are read.
        app.step(0.02f);
        EXPECT_EQ(registered(gm), step.after);
        // Used as game code uses them: a reference left to a freed target would be followed here.
        if (gm.miniGame != nullptr) {
            // A null test alone would not show a reference that still points at freed memory.
            // Calling through it, and writing through the two below, makes such a mistake show up
            // under a memory checker.
            gm.miniGame->setMyTurn();
        }
        if (gm.coinsTextMenu != nullptr) {
            gm.coinsTextMenu->text = "200";
        }
        if (gm.tablesCanvas != nullptr) {
            gm.tablesCanvas->SetActive(true);
        }
    }
}

// Two apps live side by side in one process, and the active scope decides which one's manager
// Instance() returns.
TEST(GameManager, OnePerDeviceAndSurvivesSceneLoads) {
    engine::App phone(memoryConfig("phone"));
    engine::App tablet(memoryConfig("tablet"));
    for (engine::App* app : {&phone, &tablet}) {
        app->scenes().registerScene("MenuScene", 0, [](engine::App& a) { a.createObject("Menu"); });
        app->scenes().registerScene("GameScene", 1,
                                    [](engine::App& a) { a.createObject("Board"); });
    }
    // Kept outside the blocks so that the phone's instance can be compared with the tablet's and
    // with itself after the scene loads.
    GameManager* onPhone = nullptr;
    {
        engine::App::Scope scope(phone);
        onPhone = &GameManager::Instance();
        onPhone->nameMy = "phone player";
        EXPECT_EQ(&GameManager::Instance(), onPhone);
    }
    {
        engine::App::Scope scope(tablet);
        EXPECT_NE(&GameManager::Instance(), onPhone);
        // The name set on the phone must not appear here, which shows that the data is separate
        // and not just the address.
        EXPECT_EQ(GameManager::Instance().nameMy, "");
    }
    engine::App::Scope scope(phone);
    // Goes to the match and back, since both leaving and re-entering the menu could replace the
    // manager.
    for (const char* scene : {"MenuScene", "GameScene", "MenuScene"}) {
        phone.scenes().LoadScene(scene);
        phone.step(0.02f);
        EXPECT_EQ(&GameManager::Instance(), onPhone) << scene;
    }
    EXPECT_EQ(GameManager::Instance().nameMy, "phone player");
}

// Every field the reset covers first gets a value different from its reset value, so a field the
// reset forgets fails its check.
TEST(GameManager, ResetClearsTheMatchAndKeepsTheChoice) {
    engine::App app(memoryConfig("d"));
    engine::App::Scope scope(app);
    GameManager& gm = GameManager::Instance();
    // A finished match: slots filled (one list even grown), flags raised, a table chosen.
    gm.readyPlayersCount = 4;
    // Four entries where the reset leaves three, and only two avatars below: the lists must be
    // brought back to exactly three slots, whether they were longer or shorter.
    gm.opponentsIDs = {"A", "B", "C", "D"};
    gm.opponentsNames = {"a", "b", "c"};
    gm.opponentsAvatars = {engine::Sprite{"x"}, engine::Sprite{"y"}};
    gm.opponentsPawnSpriteIndex = {1, 2, 3};
    gm.opponentsDiceSpriteIndex = {4, 5, 6};
    gm.opponentsSubscribedStatus = {1, 1, 1};
    gm.currentPlayersCount = 4;
    gm.offlineMode = true;
    gm.stopTimer = true;
    gm.opponentDisconnected = true;
    // Set to false because this flag, unlike the others, is true after a reset.
    gm.opponentActive = false;
    gm.gameSceneStarted = true;
    gm.payoutCoins = 2500;
    gm.mode = MyGameMode::Quick;
    gm.type = MyGameType::FourPlayer;
    gm.requiredPlayers = 2;
    gm.roomOwner = true;
    gm.playerObjects.push_back(
        std::make_shared<PlayerObject>("bot", "x_BOT", engine::Sprite{}, 0, 0, 0));

    gm.resetAllData();

    // Back to 1, not 0, unlike currentPlayersCount below.
    EXPECT_EQ(gm.readyPlayersCount, 1);
    // Three empty slots rather than an empty list, so code that writes to a slot by index finds it
    // there.
    EXPECT_EQ(gm.opponentsIDs, std::vector<std::string>(3));
    EXPECT_EQ(gm.opponentsNames, std::vector<std::string>(3));
    EXPECT_EQ(gm.opponentsAvatars, std::vector<engine::Sprite>(3));
    EXPECT_EQ(gm.opponentsPawnSpriteIndex, std::vector<int>({0, 0, 0}));
    EXPECT_EQ(gm.opponentsDiceSpriteIndex, std::vector<int>({0, 0, 0}));
    EXPECT_EQ(gm.opponentsSubscribedStatus, std::vector<int>({0, 0, 0}));
    EXPECT_EQ(gm.currentPlayersCount, 0);
    EXPECT_FALSE(gm.offlineMode);
    EXPECT_FALSE(gm.stopTimer);
    EXPECT_FALSE(gm.opponentDisconnected);
    EXPECT_TRUE(gm.opponentActive);
    EXPECT_FALSE(gm.gameSceneStarted);
    // Not part of the reset.
    EXPECT_EQ(gm.payoutCoins, 2500);
    EXPECT_EQ(gm.mode, MyGameMode::Quick);
    EXPECT_EQ(gm.type, MyGameType::FourPlayer);
    EXPECT_EQ(gm.requiredPlayers, 2);
    EXPECT_TRUE(gm.roomOwner);
    // The seat added above is still there. Code that starts another match after a reset cannot
    // take this list to be empty.
    EXPECT_EQ(gm.playerObjects.size(), 1u);
}

} // namespace
