#include "core/game_manager.h"
#include "core/player_object.h"
#include "platform/engine/app.h"
#include "tests/support/memory_config.h"

#include <gtest/gtest.h>

namespace {

TEST(GameManager, OnePerDeviceAndSurvivesSceneLoads) {
    engine::App phone(memoryConfig("phone"));
    engine::App tablet(memoryConfig("tablet"));
    for (engine::App* app : {&phone, &tablet}) {
        app->scenes().registerScene("MenuScene", 0, [](engine::App& a) { a.createObject("Menu"); });
        app->scenes().registerScene("GameScene", 1,
                                    [](engine::App& a) { a.createObject("Board"); });
    }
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
        EXPECT_EQ(GameManager::Instance().nameMy, "");
    }
    engine::App::Scope scope(phone);
    for (const char* scene : {"MenuScene", "GameScene", "MenuScene"}) {
        phone.scenes().LoadScene(scene);
        phone.step(0.02f);
        EXPECT_EQ(&GameManager::Instance(), onPhone) << scene;
    }
    EXPECT_EQ(GameManager::Instance().nameMy, "phone player");
}

TEST(GameManager, ResetClearsTheMatchAndKeepsTheChoice) {
    engine::App app(memoryConfig("d"));
    engine::App::Scope scope(app);
    GameManager& gm = GameManager::Instance();
    // A finished match: slots filled (one list even grown), flags raised, a table chosen.
    gm.readyPlayersCount = 4;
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

    EXPECT_EQ(gm.readyPlayersCount, 1);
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
    EXPECT_EQ(gm.playerObjects.size(), 1u);
}

} // namespace
