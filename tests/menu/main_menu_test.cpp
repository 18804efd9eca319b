// The main menu on a headless device: its start-up, the coin label, the table selector, the
// profile editor, the settings switches and the back key.

#include "art/sound_keys.h"
#include "board/ludo_game_controller.h"
#include "core/static_strings.h"
#include "menu/edit_profile_controller.h"
#include "menu/game_configration_controller.h"
#include "menu/menu_rules.h"
#include "menu/profile_picture_controller.h"
#include "menu/sound_controller_main_menu.h"
#include "platform/engine/ui/audio_source.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/input_field.h"
#include "rewards/coin_credit.h"
#include "rewards/fortune_wheel_manager.h"
#include "rewards/reward_clock.h"
#include "tests/menu/menu_device.h"
#include "tests/support/scripted_video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

TEST(CoinLabel, GroupsOfThreeDigitsFromTheRight) {
    struct Row {
        long long coins;
        const char* shown;
    };
    // The rows sit on the edges of the grouping: 999 has no space, 1000 is the first with one, and
    // 100000 must not begin with one. A minus sign stays outside the groups, and the last row is
    // the largest 32-bit integer.
    for (const Row& r : {Row{0, "0"}, Row{7, "7"}, Row{999, "999"}, Row{1000, "1 000"},
                         Row{1500, "1 500"}, Row{100000, "100 000"}, Row{1250000, "1 250 000"},
                         Row{-1500, "-1 500"}, Row{2147483647, "2 147 483 647"}}) {
        EXPECT_EQ(menu::groupedCoins(r.coins), r.shown) << r.coins;
    }
}

// The label follows the profile: a reward paid while the menu is open shows within a check.
TEST(CoinLabel, FollowsTheProfileWhileTheMenuIsOpen) {
    MenuDevice d(999);
    d.openMenu();
    d.run(0.3f);
    EXPECT_EQ(d.text("TopBar/Coins"), "999");
    // The argument is a change, not a new balance: 999 plus 1 crosses into the first grouped
    // number, and minus 1000 later brings the balance to zero.
    d.gm().myPlayerData.addCoinsRequest(1);
    // The balance moves within the call, while the label gets a quarter of a second to notice it.
    EXPECT_EQ(d.gm().myPlayerData.GetCoins(), 1000);
    d.run(0.25f);
    EXPECT_EQ(d.text("TopBar/Coins"), "1 000");
    d.gm().myPlayerData.addCoinsRequest(-1000);
    d.run(0.25f);
    EXPECT_EQ(d.text("TopBar/Coins"), "0");
}

// Menu start-up: the rate prompt every eight counted events, the interstitial on every second
// menu start, and nothing of the adverts when there are none.
TEST(MenuStart, RatePromptAndInterstitialCadence) {
    struct Row {
        const char* what = nullptr;
        std::optional<int> gamesPlayed; // none: a fresh install
        int rated = 0;
        bool adverts = false;
        bool prompt = false;
        int counterAfter = 0;
    };
    // Showing the prompt moves the counter on by one, 8 to 9 and 16 to 17. The row with nine shows
    // that the next menu start then stays quiet. Where no prompt appears the stored count is left
    // as it is, except on a fresh install, which ends at 1.
    const Row rows[] = {
        {"fresh install", std::nullopt, 0, true, false, 1},
        {"seven", 7, 0, true, false, 7},
        {"eight", 8, 0, true, true, 9},
        {"eight, rated", 8, 1, true, false, 8},
        {"nine", 9, 0, false, false, 9},
        {"sixteen, no adverts", 16, 0, false, true, 17},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Every row gets its own device, so that no stored counter reaches the next row.
        MenuDevice d;
        // A fresh install has no stored count at all, which is not the same as a stored zero, so
        // nothing is written for it.
        if (r.gamesPlayed) {
            prefs::write(d.app.settings(), prefs::kGamesPlayed, *r.gamesPlayed);
        }
        prefs::write(d.app.settings(), prefs::kGameRated, r.rated);
        auto adverts = std::make_shared<RecordingAdverts>();
        // Without adverts the recorder is made but not registered. Its counts must then stay at
        // zero, and the interstitial counter must not move either.
        if (r.adverts) {
            d.app.setService<MainMenuAdverts>(adverts);
        }
        d.openMenu();
        EXPECT_EQ(d.shown("RateWindow"), r.prompt);
        EXPECT_EQ(d.stored(prefs::kGamesPlayed), r.counterAfter);
        // The first menu start after the app started counts 1: no interstitial yet.
        EXPECT_EQ(adverts->count("interstitial"), 0);
        EXPECT_EQ(d.stored(prefs::kCountForInterstitial), r.adverts ? 1 : 0);
        EXPECT_EQ(adverts->count("load"), r.adverts ? 1 : 0);
    }
}

TEST(MenuStart, EverySecondArrivalShowsTheInterstitial) {
    MenuDevice d;
    auto adverts = std::make_shared<RecordingAdverts>();
    d.app.setService<MainMenuAdverts>(adverts);
    std::vector<int> shownAt;
    for (int arrival = 1; arrival <= 5; ++arrival) {
        // Comparing the count before and after the arrival tells which arrival showed the
        // interstitial, not just how many were shown.
        const int before = adverts->count("interstitial");
        d.openMenu(); // as after each match: the menu scene loads again
        if (adverts->count("interstitial") > before) {
            shownAt.push_back(arrival);
        }
        // The counter is not reset when an interstitial is shown: it runs on from 1 to 5, and the
        // even values are the ones that show it.
        EXPECT_EQ(d.stored(prefs::kCountForInterstitial), arrival);
    }
    EXPECT_EQ(shownAt, (std::vector<int>{2, 4}));
    EXPECT_EQ(adverts->count("hideBanner"), 5);
}

TEST(MenuStart, ShowsThePlayerAndPushesTheDeviceSkins) {
    struct Row {
        const char* loggedType;
        bool linkShown;
    };
    // Only the login type "Facebook" hides the link button. A guest and an e-mail account can both
    // still link.
    for (const Row& r : {Row{"Guest", true}, Row{"EmailAccount", true}, Row{"Facebook", false}}) {
        SCOPED_TRACE(r.loggedType);
        MenuDevice d;
        // The settings and the avatar are put in place before openMenu, because the menu takes
        // them over when it starts.
        prefs::write(d.app.settings(), prefs::kLoggedType, r.loggedType);
        prefs::write(d.app.settings(), prefs::kPuckIndex, 3);
        prefs::write(d.app.settings(), prefs::kDiceIndex, 2);
        prefs::write(d.app.settings(), prefs::kDiamonds, 37);
        prefs::setSwitch(d.app.settings(), prefs::kSounds, false);
        d.gm().avatarMy = {"avatar/6"};
        d.openMenu();
        EXPECT_EQ(d.shown("MainMenu/FacebookLinkButton"), r.linkShown);
        EXPECT_EQ(d.text("MainMenu/FacebookLinkButton/Reward"), "+ 15 000")
            << "coins in groups of three, as on the balance beside it";
        EXPECT_EQ(d.text("TopBar/PlayerName"), "Guest 1");
        EXPECT_EQ(d.object("TopBar/Avatar")->getComponent<engine::Image>()->sprite.key, "avatar/6");
        EXPECT_EQ(d.text("TopBar/Diamonds"), "37");
        // The skins were written to the device's settings only. Finding 3 and 2 in the profile
        // shows that the menu start copied them there.
        EXPECT_EQ(d.gm().myPlayerData.GetPuckIndexKey(), 3);
        EXPECT_EQ(d.gm().myPlayerData.GetDiceIndexKey(), 2);
        EXPECT_EQ(d.app.masterVolume, 0.f) << "sound switched off on this device";
    }
}

// A gem prize refreshes the gem label at once.
TEST(MenuStart, GemLabelFollowsAGemPrize) {
    MenuDevice d;
    d.openMenu();
    // Nothing has been stored yet, so this is the default number of gems.
    EXPECT_EQ(d.text("TopBar/Diamonds"), "20");
    ASSERT_TRUE(d.tap("MainMenu/OpenDAILY"));
    d.run(0.1f);
    ASSERT_TRUE(d.shown("RewardWindows/DailyRewardsWindow"));
    // The device does not run between this call and the check of the label, so the label has to
    // change within the call and cannot wait for the next frame.
    rewards::addGems(d.app, 5);
    EXPECT_EQ(d.stored(prefs::kDiamonds), 25);
    EXPECT_EQ(d.text("TopBar/Diamonds"), "25") << "at once, not at the next menu start";
}

// ---- the table selector ---------------------------------------------------------------------

GameConfigrationController& selector(MenuDevice& d) {
    // Both pointers are used without a check, so the menu scene must be open before this is
    // called.
    return *d.object("GameConfigurationScreen")->getComponent<GameConfigrationController>();
}

TEST(TableSelector, StakesStayInsideTheTable) {
    MenuDevice d(1000000);
    d.openMenu();
    ASSERT_TRUE(d.tap("MainMenu/TwoPlayers"));
    GameConfigrationController& s = selector(d);
    EXPECT_EQ(d.gm().payoutCoins, 200) << "opens on the first stake";
    // Whether the arrow can be tapped at the first stake is left open. The line fails only if a
    // tap was accepted and also moved the index; the tap comes first in the condition, so the
    // index is read after it.
    EXPECT_FALSE(d.tap("GameConfigurationScreen/Stakes/DecreaseBid") && s.currentBidIndex != 0);
    EXPECT_EQ(s.currentBidIndex, 0);
    // Seven steps lead from the first stake to the last, index 7. The three further taps must
    // leave it there.
    for (int i = 0; i < 10; ++i) {
        d.tap("GameConfigurationScreen/Stakes/IncreaseBid");
    }
    EXPECT_EQ(s.currentBidIndex, 7);
    EXPECT_EQ(d.gm().payoutCoins, 500000);
    // The large label is twice the stake: 500000 reads as 1M, while the entry line shows the stake
    // itself.
    EXPECT_EQ(d.text("GameConfigurationScreen/Stakes/BidText"), "1M");
    EXPECT_EQ(d.text("GameConfigurationScreen/Stakes/EntryText"), "Entry 500 000");
    EXPECT_EQ(d.stored(prefs::kSelectedLounge), 0) << "the arrows store no board look";
    d.tap("GameConfigurationScreen/Stakes/DecreaseBid");
    d.tap("GameConfigurationScreen/Stakes/DecreaseBid");
    // The empty hook takes the place of matchmaking, so Play does its own work and goes no
    // further. Two steps down from 7 give the table 5 expected below.
    d.hooks().startMatchmaking = [] {};
    ASSERT_TRUE(d.tap("GameConfigurationScreen/Play"));
    EXPECT_EQ(d.stored(prefs::kSelectedLounge), 5) << "the table played gives the board look";
}

TEST(TableSelector, PickingAStakeSetsTheTableAndTheBoardLook) {
    struct Row {
        int index;
        int stake;
        const char* label;
    };
    // The label is twice the stake at a four-seat table as well: 200 reads as 400 and 10000 as
    // 20k.
    for (const Row& r : {Row{0, 200, "400"}, Row{3, 10000, "20k"}, Row{7, 500000, "1M"}}) {
        SCOPED_TRACE(r.index);
        // A device made without arguments has 5000 coins, so the stakes of 10000 and 500000 are
        // picked without the coins to pay them. The balance matters only when Play is pressed.
        MenuDevice d;
        d.openMenu();
        ASSERT_TRUE(d.tap("MainMenu/FourPlayers"));
        ASSERT_TRUE(d.tap("GameConfigurationScreen/Stakes/Lounge" + std::to_string(r.index)));
        EXPECT_EQ(d.gm().payoutCoins, r.stake);
        EXPECT_EQ(d.text("GameConfigurationScreen/Stakes/BidText"), r.label);
        EXPECT_EQ(d.stored(prefs::kSelectedLounge), r.index);
        // Checks the whole row of markers, so a marker left on from the stake chosen before would
        // be noticed.
        for (int i = 0; i < GameConfigrationController::kStakeCount; ++i) {
            EXPECT_EQ(d.shown("GameConfigurationScreen/Stakes/Chosen" + std::to_string(i)),
                      i == r.index);
        }
    }
}

// Starting a table: a balance equal to the stake starts it, one coin less shows the dialog and
// starts nothing.
TEST(TableSelector, TooFewCoinsShowTheDialog) {
    struct Row {
        int seatButton; // ShowGameConfiguration index
        int coinsOverStake;
        bool starts;
        MyGameType type;
    };
    // The stake is 10000 throughout. A balance of 10000 starts the match and 9999 does not, which
    // fixes the comparison as "at least the stake". The private table follows the same rule.
    for (const Row& r :
         {Row{0, 0, true, MyGameType::TwoPlayer}, Row{0, -1, false, MyGameType::TwoPlayer},
          Row{1, 0, true, MyGameType::FourPlayer}, Row{2, -1, false, MyGameType::Private},
          Row{2, 5, true, MyGameType::Private}}) {
        SCOPED_TRACE(testing::Message() << r.seatButton << " " << r.coinsOverStake);
        MenuDevice d(10000 + r.coinsOverStake);
        int started = 0;
        d.openMenu();
        // The hook counts the starts instead of looking for a match, so a refused start shows as
        // zero.
        d.hooks().startMatchmaking = [&] { ++started; };
        d.menu().ShowGameConfiguration(r.seatButton);
        ASSERT_TRUE(d.tap("GameConfigurationScreen/Stakes/Lounge3"));
        // The mode is set after the selector has opened, because opening it puts the mode back to
        // classic.
        d.gm().mode = MyGameMode::Master;
        ASSERT_TRUE(d.tap("GameConfigurationScreen/Play"));
        EXPECT_EQ(started, r.starts ? 1 : 0);
        EXPECT_EQ(d.shown("NotEnoughCoins"), !r.starts);
        // The balance is the same whether the match started or was refused: pressing Play checks
        // the coins but does not take them.
        EXPECT_EQ(d.gm().myPlayerData.GetCoins(), 10000 + r.coinsOverStake) << "nothing paid";
        EXPECT_EQ(d.stored(prefs::kSelectedLounge), 3);
        if (r.starts) {
            EXPECT_EQ(d.gm().type, r.type);
            EXPECT_EQ(d.gm().payoutCoins, 10000);
            EXPECT_EQ(d.gm().mode, MyGameMode::Master);
            // A private table asks for four seats, like the four-player one.
            EXPECT_EQ(d.gm().requiredPlayers, r.type == MyGameType::TwoPlayer ? 2 : 4);
            EXPECT_FALSE(d.gm().offlineMode);
        }
    }
}

TEST(TableSelector, TitleModesAndTheKeptSeatType) {
    MenuDevice d;
    d.openMenu();
    d.menu().ShowGameConfiguration(1);
    EXPECT_EQ(d.text("GameConfigurationScreen/Title"), "Four Players");
    EXPECT_FALSE(d.shown("GameConfigurationScreen/Stakes/JoinByCode"));
    // No table kind belongs to index 5. The selector still opens, with the kind and title left
    // from the call before.
    d.menu().ShowGameConfiguration(5);
    EXPECT_EQ(d.gm().type, MyGameType::FourPlayer) << "an unknown index keeps the seat type";
    EXPECT_TRUE(d.shown("GameConfigurationScreen"));
    EXPECT_EQ(d.text("GameConfigurationScreen/Title"), "Four Players");
    d.menu().ShowGameConfiguration(2);
    EXPECT_EQ(d.text("GameConfigurationScreen/Title"), "Private Room");
    EXPECT_TRUE(d.shown("GameConfigurationScreen/Stakes/JoinByCode"));

    // Choosing quick rewrites the caption on the stake tiles; tile 4 stands for the others here.
    ASSERT_TRUE(d.tap("GameConfigurationScreen/ModeQUICK"));
    EXPECT_EQ(d.gm().mode, MyGameMode::Quick);
    EXPECT_EQ(d.text("GameConfigurationScreen/Stakes/Lounge4/ModeText"), "QUICK MODE");
    ASSERT_TRUE(d.tap("GameConfigurationScreen/ModeMASTER"));
    EXPECT_EQ(d.gm().mode, MyGameMode::Master);
    EXPECT_EQ(d.text("GameConfigurationScreen/Stakes/Lounge4/ModeText"), "QUICK MODE")
        << "master leaves the captions";
    EXPECT_TRUE(d.shown("GameConfigurationScreen/ModeMASTER/Chosen"));
    EXPECT_FALSE(d.shown("GameConfigurationScreen/ModeQUICK/Chosen"));

    // Shown again, the selector starts from the first stake and the classic mode.
    d.tap("GameConfigurationScreen/Stakes/Lounge6");
    // The stake picked just above and the master mode must both be gone after this call, and the
    // captions are set again too.
    d.menu().ShowGameConfiguration(0);
    EXPECT_EQ(d.gm().mode, MyGameMode::Classic);
    EXPECT_EQ(d.gm().payoutCoins, 200);
    EXPECT_EQ(d.text("GameConfigurationScreen/Stakes/Lounge4/ModeText"), "CLASSIC MODE");
}

// Local play: the chosen mode and seats, on the board of the stake last picked.
TEST(TableSelector, LocalPlayStartsTheChosenMatchOnTheStoredBoard) {
    MenuDevice d;
    d.openMenu();
    d.menu().ShowGameConfiguration(0);
    // The pick stores 5 as the board look. The local screen below shows no stakes, so this stored
    // number is what decides its board.
    ASSERT_TRUE(d.tap("GameConfigurationScreen/Stakes/Lounge5"));
    d.tap("GameConfigurationScreen/Close");
    // Gives the selector time to close before the menu button behind it is tapped.
    d.run(0.5f);
    ASSERT_TRUE(d.tap("MainMenu/PlayLocal"));
    EXPECT_EQ(d.text("GameConfigurationScreen/Title"), "Play Local");
    EXPECT_FALSE(d.shown("GameConfigurationScreen/Stakes"));
    ASSERT_TRUE(d.tap("GameConfigurationScreen/ModeQUICK"));
    ASSERT_TRUE(d.tap("GameConfigurationScreen/Seats/Seats2"));
    ASSERT_TRUE(d.tap("GameConfigurationScreen/Play"));
    // The scene change needs a few frames. The check after it stops the test if the match has not
    // loaded, since the board is looked up next.
    d.run(0.1f);
    ASSERT_EQ(d.app.scenes().activeSceneName(), scenes::kGameScene);
    EXPECT_TRUE(d.gm().offlineMode);
    EXPECT_EQ(d.gm().mode, MyGameMode::Quick);
    EXPECT_EQ(d.gm().requiredPlayers, 2);
    EXPECT_EQ(d.gm().myPlayerData.GetCoins(), 5000) << "practice costs nothing";
    // The search includes inactive objects, so the controller is found whether or not its object
    // is switched on.
    engine::GameObject* specific = d.app.findIncludingInactive("GameSpecific");
    ASSERT_NE(specific, nullptr);
    const auto* ludo = specific->getComponent<LudoGameController>();
    ASSERT_NE(ludo, nullptr);
    EXPECT_EQ(ludo->BoardImage->sprite.key, "board/5");
}

// The info corner shows the rules of the chosen mode in place of the choices, follows a mode
// picked while it shows, and gives the choices back when it or the selector closes.
TEST(TableSelector, TheModeInfoShowsTheChosenModesRulesOverTheChoices) {
    struct Case {
        bool local;
        const char* mode;    ///< the mode button pressed first
        const char* rules;   ///< the rules shown
        const char* choices; ///< the part the info covers
    };
    const Case cases[] = {
        {false, "ModeCLASSIC", "RulesCLASSIC", "Stakes"},
        {false, "ModeQUICK", "RulesQUICK", "Stakes"},
        {true, "ModeMASTER", "RulesMASTER", "Seats"},
    };
    const std::string info = "GameConfigurationScreen/ModeInfo/";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        MenuDevice d;
        d.openMenu();
        // The two ways in show different choices: the stakes for an online table, the seats for
        // local play. The info must cover the one that is showing.
        if (c.local) {
            d.menu().ShowLocalConfiguration();
        } else {
            d.menu().ShowGameConfiguration(0);
        }
        const std::string choices = std::string("GameConfigurationScreen/") + c.choices;
        ASSERT_TRUE(d.tap(std::string("GameConfigurationScreen/") + c.mode));
        ASSERT_TRUE(d.tap("GameConfigurationScreen/ModeInfoButton"));
        d.run(0.05f);
        // All three rule texts are checked, so the right one must be visible and the other two
        // hidden.
        for (const char* rules : {"RulesCLASSIC", "RulesQUICK", "RulesMASTER"}) {
            EXPECT_EQ(d.shown(info + rules), std::string(rules) == c.rules) << rules;
        }
        EXPECT_FALSE(d.shown(choices));
        ASSERT_TRUE(d.tap(info + "GotIt"));
        EXPECT_TRUE(d.shown(choices));
        EXPECT_FALSE(d.shown("GameConfigurationScreen/ModeInfo"));
        // Closing the info must bring back only what it covered. In local play the stakes were
        // hidden before and have to stay hidden.
        EXPECT_FALSE(d.shown("GameConfigurationScreen/Stakes") && c.local) << "stays local";

        // Another mode while it shows, then the selector closes with it open.
        ASSERT_TRUE(d.tap("GameConfigurationScreen/ModeInfoButton"));
        // The info is open here, so its text must change with the mode. In the case that began
        // with quick this presses the same mode again, and its rules must stay.
        ASSERT_TRUE(d.tap("GameConfigurationScreen/ModeQUICK"));
        d.run(0.05f);
        EXPECT_TRUE(d.shown(info + "RulesQUICK"));
        d.tap("GameConfigurationScreen/Close");
        d.run(0.5f);
        // Reopened as an online table, the selector must show the stakes again even after local
        // play, with no info left over them.
        d.menu().ShowGameConfiguration(0);
        d.run(0.05f);
        EXPECT_FALSE(d.shown("GameConfigurationScreen/ModeInfo"));
        EXPECT_TRUE(d.shown("GameConfigurationScreen/Stakes"));
    }
}

// ---- profile editor -------------------------------------------------------------------------

std::vector<ProfilePictureController*> tiles(MenuDevice& d) {
    std::vector<ProfilePictureController*> found;
    // The grid is filled when the editor first shows, so before that the result is empty. The
    // order of the children is the tile number used by the tests.
    engine::GameObject* grid = d.object("EditProfile/GridView");
    for (std::size_t i = 0; i < grid->childCount(); ++i) {
        found.push_back(grid->child(i)->getComponent<ProfilePictureController>());
    }
    return found;
}

TEST(ProfileEditor, TilesStartOnTheSavedAvatar) {
    struct Row {
        const char* loggedType = nullptr;
        const char* avatarIndex = nullptr;
        std::size_t tileCount = 0;
        std::size_t chosenTile = 0;
        engine::Color chosenColor;
    };
    // A linked account has one more tile, placed in front for its own picture. The saved avatar 3
    // is therefore tile 3 of 16 for a guest but tile 4 of 17 for a linked player, and "fb" selects
    // the front tile with its own colour.
    for (const Row& r : {Row{"Guest", "3", 16, 3, EditProfileController::kChosen},
                         Row{"Facebook", "fb", 17, 0, EditProfileController::kChosenSocial},
                         Row{"Facebook", "3", 17, 4, EditProfileController::kChosen}}) {
        SCOPED_TRACE(testing::Message() << r.loggedType << " " << r.avatarIndex);
        MenuDevice d;
        prefs::write(d.app.settings(), prefs::kLoggedType, r.loggedType);
        // The avatar is changed in the profile before the menu opens, so the editor finds it as
        // the saved choice.
        d.gm().myPlayerData.data->at(std::string(MyPlayerData::AvatarIndexKey)) = r.avatarIndex;
        d.openMenu();
        d.object("EditProfile")->SetActive(true); // the tiles are made when it first shows
        d.run(0.05f);
        const auto all = tiles(d);
        ASSERT_EQ(all.size(), r.tileCount);
        // Every frame is checked, so a second highlighted tile would fail as well as a missing
        // one.
        for (std::size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(all[i]->frame->color,
                      i == r.chosenTile ? r.chosenColor : EditProfileController::kOther)
                << i;
        }
    }
}

TEST(ProfileEditor, SaveWritesTheProfileAndShowsItInTheMenu) {
    MenuDevice d;
    d.openMenu();
    ASSERT_TRUE(d.tap("TopBar/EditArea"));
    d.run(0.3f);
    ASSERT_TRUE(d.shown("EditProfile"));
    EXPECT_EQ(d.object("EditProfile/ChangeName")->getComponent<engine::InputField>()->text(),
              "Guest 1");
    const auto all = tiles(d);
    // There is no extra tile in front on this device, so tile 5 is avatar 5, the index expected
    // after saving.
    ASSERT_TRUE(all[5]->gameObject()->getComponent<engine::Button>()->click());
    EXPECT_EQ(all[5]->frame->color, EditProfileController::kChosen);
    EXPECT_EQ(all[0]->frame->color, EditProfileController::kOther) << "the old choice lets go";
    d.object("EditProfile/ChangeName")->getComponent<engine::InputField>()->setText("Rosa");
    ASSERT_TRUE(d.tap("EditProfile/Save"));
    // One save has to reach three places: the stored profile, the name and avatar kept by the game
    // manager, and the labels in the top bar.
    EXPECT_EQ(d.gm().myPlayerData.GetAvatarIndex(), "5");
    EXPECT_EQ(d.gm().myPlayerData.GetPlayerName(), "Rosa");
    EXPECT_EQ(d.gm().nameMy, "Rosa");
    EXPECT_EQ(d.gm().avatarMy.key, "avatar/5");
    EXPECT_EQ(d.text("TopBar/PlayerName"), "Rosa");
    EXPECT_EQ(d.object("TopBar/Avatar")->getComponent<engine::Image>()->sprite.key, "avatar/5");
    EXPECT_FALSE(d.shown("EditProfile"));

    // A blank name keeps the old one; closing without saving changes nothing.
    d.object("EditProfile")->SetActive(true);
    // Two spaces are used rather than an empty text, so a name of blanks must count as no name.
    d.object("EditProfile/ChangeName")->getComponent<engine::InputField>()->setText("  ");
    ASSERT_TRUE(d.tap("EditProfile/Save"));
    EXPECT_EQ(d.gm().myPlayerData.GetPlayerName(), "Rosa");
    d.object("EditProfile")->SetActive(true);
    // The tile pointers were taken when the editor first opened. Using them again relies on the
    // tiles being kept, not made anew, when the window is hidden and shown.
    all[2]->gameObject()->getComponent<engine::Button>()->click();
    d.tap("EditProfile/Close");
    // Clicking tile 2 changed only the selection on the screen; the profile is written by Save
    // alone.
    EXPECT_EQ(d.gm().myPlayerData.GetAvatarIndex(), "5");
}

// ---- settings -------------------------------------------------------------------------------

TEST(Settings, EachSwitchStoresItsNegationWithItsSideEffect) {
    struct Row {
        const char* path = nullptr;
        prefs::IntKey key;
    };
    const Row rows[] = {{"Settings/Sounds", prefs::kSounds},
                        {"Settings/Vibrations", prefs::kVibrations},
                        {"Settings/Notifications", prefs::kNotifications},
                        {"Settings/FriendsRequests", prefs::kFriendsRequests},
                        {"Settings/PrivateRoomRequests", prefs::kPrivateRoomRequests}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        MenuDevice d;
        d.openMenu();
        d.object("Settings")->SetActive(true);
        d.run(0.1f);
        engine::Toggle& sw = d.toggle(r.path);
        // With nothing stored a switch reads as on, which fits storing 1 for off: the missing
        // value counts as 0.
        EXPECT_TRUE(sw.isOn());
        EXPECT_FALSE(d.app.settings().hasKey(r.key.key)) << "showing stores nothing";
        ASSERT_TRUE(sw.click());
        EXPECT_EQ(d.stored(r.key), 1);
        // Only the sound switch touches the volume. The other four must leave it at full.
        EXPECT_EQ(d.app.masterVolume, r.key.key == prefs::kSounds.key ? 0.f : 1.f);
        // The console line appears when notifications are switched off and must not come from
        // another switch.
        EXPECT_EQ(d.app.console().contains("Clear notifications!"),
                  r.key.key == prefs::kNotifications.key);
        // The second click takes the way back from off to on, and the volume must return with it.
        ASSERT_TRUE(sw.click());
        EXPECT_EQ(d.stored(r.key), 0);
        EXPECT_TRUE(d.app.settings().hasKey(r.key.key)) << "on is stored as 0, not deleted";
        EXPECT_EQ(d.app.masterVolume, 1.f);
        // A switch wired to the wrong key would leave a value under one of the others, so their
        // keys must still be missing.
        for (const Row& other : rows) {
            if (other.key.key != r.key.key) {
                EXPECT_FALSE(d.app.settings().hasKey(other.key.key)) << other.path;
            }
        }
    }
}

TEST(Settings, OpensOnTheStoredPositionsWithoutRewritingThem) {
    MenuDevice d;
    // Switching off through the helper stores 1, the same value a tap on the switch would store.
    prefs::setSwitch(d.app.settings(), prefs::kVibrations, false);
    d.openMenu();
    d.object("Settings")->SetActive(true);
    d.run(0.1f);
    EXPECT_FALSE(d.toggle("Settings/Vibrations").isOn());
    EXPECT_TRUE(d.toggle("Settings/Sounds").isOn());
    // Moving a switch to its stored position could set off its own change handler. The value still
    // being 1, and the sound key still missing, show that opening the window writes nothing.
    EXPECT_EQ(d.stored(prefs::kVibrations), 1);
    EXPECT_FALSE(d.app.settings().hasKey(prefs::kSounds.key));
    EXPECT_EQ(d.text("Settings/Vibrations/State"), "OFF");
}

// ---- back key -------------------------------------------------------------------------------

TEST(BackKey, ClosesTheOpenWindowBeforeItLeavesTheMenu) {
    MenuDevice d;
    d.openMenu();
    // A fresh device opens on the daily calendar, which draws over the settings.
    ASSERT_TRUE(d.shown("RewardWindows/DailyRewardsWindow"));
    d.object("Settings")->SetActive(true);
    d.object("NotEnoughCoins")->SetActive(true);
    // The order is that of drawing, not of opening: the settings were opened before the coin
    // dialog, but the daily calendar lies over them and closes first.
    const char* closedInTurn[] = {"NotEnoughCoins", "RewardWindows/DailyRewardsWindow", "Settings"};
    for (const char* window : closedInTurn) {
        d.app.input().pressBack();
        d.run(0.5f); // the hide animation ends
        EXPECT_FALSE(d.shown(window)) << window;
        // A press that closes a window is used up by it and must not also ask to quit.
        EXPECT_FALSE(d.device().quitRequested);
    }
    // No window is left open, so this press reaches the menu itself.
    d.app.input().pressBack();
    d.run(0.05f);
    EXPECT_TRUE(d.device().quitRequested);
}

// Only the menu leaves the game on the back key: the login and match scenes keep the player in.
TEST(BackKey, OnlyTheMenuQuits) {
    struct Row {
        const char* scene;
        bool quits;
    };
    for (const Row& r :
         {Row{scenes::kMenuScene, true}, Row{"Login", false}, Row{scenes::kGameScene, false}}) {
        SCOPED_TRACE(r.scene);
        MenuDevice d;
        // The match scene is entered through startLocalMatch with default options, the other two
        // are loaded by name.
        if (std::string(r.scene) == scenes::kGameScene) {
            scenes::startLocalMatch(d.app, {});
        } else {
            d.app.scenes().LoadScene(r.scene);
        }
        d.run(0.2f);
        // Only some of these scenes have the daily window, hence the test for null. Left open, it
        // would take the back press and the menu would not quit.
        if (engine::GameObject* daily = d.object("RewardWindows/DailyRewardsWindow")) {
            daily->SetActive(false);
        }
        d.app.input().pressBack();
        d.run(0.05f);
        EXPECT_EQ(d.device().quitRequested, r.quits);
    }
}

// The rate prompt's accept remembers the rating and opens the store page.
TEST(RatePrompt, AcceptRemembersTheRating) {
    MenuDevice d;
    // Eight counted games is the first number that brings up the prompt.
    prefs::write(d.app.settings(), prefs::kGamesPlayed, 8);
    d.openMenu();
    ASSERT_TRUE(d.shown("RateWindow"));
    ASSERT_TRUE(d.tap("RateWindow/Rate"));
    EXPECT_EQ(d.stored(prefs::kGameRated), 1);
    EXPECT_EQ(d.device().openedUrls, std::vector<std::string>{StaticStrings::StoreLink()});
    // Sixteen would show the prompt again to a player who has not rated, so the hidden window
    // below is due to the stored rating and not to the count.
    prefs::write(d.app.settings(), prefs::kGamesPlayed, 16);
    d.openMenu();
    EXPECT_FALSE(d.shown("RateWindow")) << "never again once rated";
}

// The store page and the other games open from the menu itself; rating there counts as rated.
TEST(MenuLinks, TheStorePageAndMoreGamesOpenInTheBrowser) {
    struct Case {
        const char* button;
        std::string opens;
        int rated;
    };
    // Only the store button counts as rating; looking at the other games leaves the stored value
    // at 0.
    const Case cases[] = {
        {"MainMenu/RateStore", StaticStrings::StoreLink(), 1},
        {"MainMenu/MoreGames", StaticStrings::MoreGamesLink(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        MenuDevice d;
        d.openMenu();
        ASSERT_TRUE(d.tap(c.button));
        d.run(0.05f);
        // The whole list is compared, so a page opened twice or an additional one would fail.
        EXPECT_EQ(d.device().openedUrls, std::vector<std::string>{c.opens});
        EXPECT_EQ(d.stored(prefs::kGameRated), c.rated);
    }
}

// Gives the names of the clips in the order they were played, since the last time the list was
// cleared.
std::vector<std::string> clipsPlayed(MenuDevice& d) {
    std::vector<std::string> clips;
    for (const auto& played : d.app.headlessAudio()->played) {
        clips.push_back(played.clip);
    }
    return clips;
}

// Sounds of animations take the first free of three sources; a fourth while three play is
// dropped, and a freed source takes the next one.
TEST(MenuSounds, AFourthSoundWhileThreePlayIsDropped) {
    MenuDevice d;
    d.openMenu();
    SoundControllerMainMenu* sounds = SoundControllerMainMenu::instance();
    ASSERT_NE(sounds, nullptr);
    for (engine::AudioSource* source :
         {sounds->AudioSource, sounds->audioSource2, sounds->audioSource3}) {
        // Looping keeps a source busy for the whole test; a short clip could end and free its
        // source too early.
        source->loop = true; // held until stopped
    }
    // Sounds played while the menu opened are dropped here, so the list holds only the clips asked
    // for below.
    d.app.headlessAudio()->played.clear();
    for (const char* clip : {"one", "two", "three", "four"}) {
        sounds->PlaySoundOnAnimations(clip);
    }
    EXPECT_EQ(clipsPlayed(d), (std::vector<std::string>{"one", "two", "three"}));
    sounds->audioSource2->Stop();
    sounds->PlaySoundOnAnimations("five");
    // The freed middle source plays "five" and not "four": a dropped sound is not kept for later.
    EXPECT_EQ(sounds->audioSource2->clip, "five");
}

// The reward announcement's fanfare follows the sound switch.
TEST(MenuSounds, TheRewardAnnouncementPlaysAtTheSoundSettingsVolume) {
    // The setting stores 1 for off, so the first round has the sound on and the second has it off.
    for (const int soundsOff : {0, 1}) {
        SCOPED_TRACE(soundsOff);
        MenuDevice d;
        prefs::write(d.app.settings(), prefs::kSounds, soundsOff);
        d.openMenu();
        d.app.headlessAudio()->played.clear();
        d.object("RewardScreen")->SetActive(true);
        d.run(0.05f);
        const auto& played = d.app.headlessAudio()->played;
        // The entries are searched by their clip name, so other sounds played at the same time do
        // not matter.
        const auto fanfare = std::ranges::find(played, std::string(art::sound::kWin),
                                               &engine::HeadlessAudio::Played::clip);
        ASSERT_NE(fanfare, played.end());
        // With the sound off the fanfare is still played, but at volume 0. That is why it must be
        // in the list in both rounds.
        EXPECT_EQ(fanfare->volume, soundsOff != 0 ? 0.f : 1.f);
    }
}

// Counts only the direct children of the persistent root, which is where a second copy left by a
// reload would appear.
int persistentNamed(MenuDevice& d, const std::string& name) {
    int n = 0;
    engine::GameObject& root = d.app.persistentRoot();
    for (std::size_t i = 0; i < root.childCount(); ++i) {
        n += root.child(i)->name == name ? 1 : 0;
    }
    return n;
}

// Objects kept across scenes stay one each however often their scene loads again, and the first
// dialog holder's waking asks for the app-open advert once, a second later.
TEST(PersistentObjects, OneOfEachAcrossReloadsAndOneStartUpAppOpen) {
    MenuDevice d;
    auto adverts = std::make_shared<RecordingAdverts>();
    d.app.setService<MainMenuAdverts>(adverts);
    d.app.scenes().LoadScene(scenes::kLoginSceneIndex);
    // The two runs lie on either side of the one-second delay: nothing after 0.9 seconds, one
    // request after 1.1.
    d.run(0.9f);
    EXPECT_EQ(adverts->count("appOpen"), 0) << "a second after the holder wakes";
    d.run(0.2f);
    EXPECT_EQ(adverts->count("appOpen"), 1);
    d.openMenu();
    SoundControllerMainMenu* sounds = SoundControllerMainMenu::instance();
    for (int load = 0; load < 2; ++load) {
        d.app.scenes().LoadScene(scenes::kLoginSceneIndex);
        // One and a half seconds is longer than the delay, so a request made by a newly loaded
        // holder would have arrived before the count at the end.
        d.run(1.5f);
        d.openMenu();
    }
    EXPECT_EQ(persistentNamed(d, "DialogGUIController"), 1);
    EXPECT_EQ(persistentNamed(d, "AnimationSounds"), 1);
    // Comparing the pointers shows that the copy from the reload went away and not the original. A
    // count of one would be reached either way.
    EXPECT_EQ(SoundControllerMainMenu::instance(), sounds) << "the first one stays";
    EXPECT_EQ(adverts->count("appOpen"), 1) << "only at the start of the run";
}

// Without a game server the device signs in alone; signing out still brings back a working
// login screen, and the next guest is a new player.
TEST(UserSwitch, OnThisDeviceOnly) {
    MenuDevice d;
    // The test device starts with a player already on it. Clearing the profile and the name makes
    // the login scene treat it as signed out.
    d.gm().myPlayerData = MyPlayerData();
    d.gm().nameMy.clear();
    d.app.scenes().LoadScene("Login");
    d.run(3);
    ASSERT_TRUE(d.shown("LoginCanvas"));
    ASSERT_TRUE(d.tap("LoginCanvas/GuestButton"));
    d.run(2);
    ASSERT_EQ(d.app.scenes().activeSceneName(), scenes::kMenuScene);
    // The name is copied, because the second sign-in gives the same field another value.
    const std::string first = d.gm().nameMy;
    EXPECT_EQ(d.text("TopBar/PlayerName"), first);
    // Gives the first player more gems than the default, so gems passed on to the next player
    // would be seen.
    prefs::write(d.app.settings(), prefs::kDiamonds, 70);

    // Signing out takes three taps in this order, the last one in a dialog that asks for
    // confirmation.
    ASSERT_TRUE(d.tap("TopBar/Settings"));
    ASSERT_TRUE(d.tap("Settings/SwitchUser"));
    ASSERT_TRUE(d.tap("SignOutConfirm/Yes"));
    d.run(3);
    ASSERT_EQ(d.app.scenes().activeSceneName(), "Login");
    ASSERT_TRUE(d.shown("LoginCanvas")) << "the login screen, not a silent sign-in";
    // The 70 gems are gone and the default is back, so the next guest does not inherit them.
    EXPECT_EQ(d.stored(prefs::kDiamonds), 20);
    ASSERT_TRUE(d.tap("LoginCanvas/GuestButton"));
    d.run(2);
    ASSERT_EQ(d.app.scenes().activeSceneName(), scenes::kMenuScene);
    EXPECT_NE(d.gm().nameMy, first);
    EXPECT_EQ(d.text("TopBar/PlayerName"), d.gm().nameMy);
}

// The free spin pays coins: on the menu's wheel it comes back after hours, not seconds.
TEST(MenuWheel, TheFreeSpinComesBackHoursLater) {
    MenuDevice d;
    constexpr std::int64_t kStart = 638450000000000000; // early 2024, in ticks
    // The reward clock is tied to the app's own time, so running the device also moves the wait
    // for the next spin. There are ten million ticks in a second.
    rewards::RewardClock::of(d.app).source = [&d] {
        return kStart + static_cast<std::int64_t>(d.app.preciseTime() * 1e7);
    };
    d.openMenu();
    // The daily calendar opens by itself on a new device and lies over the menu, so it is hidden
    // before the wheel is opened.
    d.object("RewardWindows/DailyRewardsWindow")->SetActive(false);
    ASSERT_TRUE(d.tap("MainMenu/OpenWHEEL"));
    d.run(0.1f);
    auto* wheel = d.object("RewardWindows/FortuneWheel")->getComponent<FortuneWheelManager>();
    ASSERT_TRUE(wheel->isFreeTurnAvailable()) << "a new device's first spin";
    ASSERT_TRUE(d.tap("RewardWindows/FortuneWheel/FreeTurnButton"));
    d.run(65);
    EXPECT_FALSE(wheel->isFreeTurnAvailable());
    // The wait is four hours, counted from the spin. After 65 seconds, 4:00:00 less 0:01:05 leaves
    // 3:58:55. A wait of a few seconds would be over by now.
    EXPECT_EQ(d.text("RewardWindows/FortuneWheel/TimerWrapper/Timer"), "03:58:55");
}

// The wheel's coin counter sits beside a coin: it reads as the player's balance, so it is one.
TEST(MenuWheel, TheCounterShowsTheBalanceAndAVideoSpinShowsNoCost) {
    MenuDevice d(4200);
    auto video = std::make_shared<ScriptedVideo>();
    // The scripted video is registered before the menu opens, and the test itself decides when it
    // ends.
    d.app.setService<rewards::RewardedVideo>(video);
    d.openMenu();
    d.object("RewardWindows/DailyRewardsWindow")->SetActive(false);
    ASSERT_TRUE(d.tap("MainMenu/OpenWHEEL"));
    d.run(0.1f);
    const std::string counter = "RewardWindows/FortuneWheel/CurrentCoins";
    EXPECT_EQ(d.text(counter), "4 200");
    ASSERT_TRUE(d.tap("RewardWindows/FortuneWheel/FreeTurnButton"));
    // Six seconds let the wheel come to rest and pay its prize.
    d.run(6);
    // The prize is not fixed in this test, so the counter is compared with the balance and not
    // with a written number.
    EXPECT_EQ(d.text(counter), menu::groupedCoins(d.gm().myPlayerData.GetCoins()));
    // The result of this tap is ignored: the screen may not be open, and the test goes on in both
    // cases.
    d.tap("RewardScreen/CloseButton");

    // Taken after the free spin, so it already holds whatever that spin paid.
    const int before = d.gm().myPlayerData.GetCoins();
    ASSERT_TRUE(d.tap("RewardWindows/FortuneWheel/PaidTurnButton"));
    video->finish();
    // At this moment the video has ended but the wheel is still turning. A cost would show now,
    // before a prize could hide it.
    d.run(0.3f);
    EXPECT_FALSE(d.shown("RewardWindows/FortuneWheel/DeltaCoins")) << "a video costs no coins";
    EXPECT_EQ(d.text(counter), menu::groupedCoins(before));
    d.run(6);
    EXPECT_EQ(d.text(counter), menu::groupedCoins(d.gm().myPlayerData.GetCoins()));
}

} // namespace
