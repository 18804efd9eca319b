// The stored keys and the game's fixed catalogues, printed and compared with one golden file:
// a changed key, price or phrase shows in review as a changed line of that file. The tests after
// it check what the game relies on about the key set.

#include "core/deployment_ids.h"
#include "core/enums.h"
#include "core/game_manager.h"
#include "core/my_player_data.h"
#include "core/static_strings.h"
#include "platform/engine/app.h"
#include "tests/menu/stored_keys.h"
#include "tests/support/golden.h"
#include "tests/support/memory_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// These words end up in the golden file, so changing them changes the expected text.
const char* yesNo(bool value) {
    return value ? "yes" : "no";
}

// The texts begin with a space because printStoredKeys appends them directly to the default value.
// A plain key adds nothing to its line.
const char* shapeName(stored_keys::Shape shape) {
    switch (shape) {
    case stored_keys::Shape::Plain:
        return "";
    case stored_keys::Shape::Switch:
        return " switch (stores 1 when off)";
    case stored_keys::Shape::Indexed:
        return " prefix of <key><n>";
    case stored_keys::Shape::Calendar:
        return " calendar 0; others <key>_<n>";
    }
    // Reached only by a value outside the enumerators. The switch has no default case, so a
    // compiler can warn when a new shape is not handled.
    return "";
}

void printStoredKeys(std::ostream& out) {
    out << "== Stored settings: key, type, value when absent\n";
    for (const stored_keys::Row& row : stored_keys::all()) {
        out << row.key << " ";
        // An absent value marks an integer key, and its number is what a reader gets when nothing
        // is stored. A row without one is a text key, which has no default.
        if (row.absent) {
            out << "int " << *row.absent;
        } else {
            out << "text none";
        }
        out << shapeName(row.shape) << "\n";
    }
    out << "daily free reward slots " << prefs::kFreeRewardCount << "\n";
}

void printProfileKeys(std::ostream& out) {
    out << "== Profile keys in the backend\n";
    // The list is written out by hand and its order is the order in the golden file. A key new to
    // MyPlayerData has to be added here before it is printed.
    for (std::string_view key :
         {MyPlayerData::TitleFirstLoginKey, MyPlayerData::TotalEarningsKey,
          MyPlayerData::GamesPlayedKey, MyPlayerData::TwoPlayerWinsKey,
          MyPlayerData::FourPlayerWinsKey, MyPlayerData::PlayerName, MyPlayerData::CoinsKey,
          MyPlayerData::ChatsKey, MyPlayerData::EmojiKey, MyPlayerData::AvatarIndexKey,
          MyPlayerData::FortuneWheelLastFreeKey, MyPlayerData::DiceIndexKey,
          MyPlayerData::PuckIndexKey, MyPlayerData::SubscriptionStatusKey}) {
        out << key << "\n";
    }
}

// Prints the single constants by topic, with a label and, for times, the unit, so that a changed
// line in the golden file can be understood without opening the header.
void printFixedValues(std::ostream& out) {
    using S = StaticStrings;
    out << "== Coins\n"
        << "guest start " << S::initCoinsCountGuest << "\n"
        << "linked account start " << S::initCoinsCountFacebook << "\n"
        << "for linking an account " << S::CoinsForLinkToFacebook << "\n"
        << "for a friend's invitation " << S::rewardCoinsForFriendInvite << "\n"
        << "for a share " << S::rewardCoinsForShareViaFacebook << "\n";
    out << "== Times (s)\n"
        << "wait before computer players " << S::WaitTimeUntilStartWithBots << "\n"
        << "disconnect time-out " << S::photonDisconnectTimeout << "\n"
        << "long disconnect time-out " << S::photonDisconnectTimeoutLong << "\n";
    out << "== Flags\n"
        << "four-seat tables " << yesNo(S::isFourPlayerModeEnabled) << "\n"
        << "coins tab hidden in the shop " << yesNo(S::hideCoinsTabInShop) << "\n";
    out << "== Message texts\n"
        << "share link title: " << S::facebookShareLinkTitle << "\n"
        << "share screenshot: " << S::ShareScreenShotText << "\n"
        << "private room link: " << S::SharePrivateLinkMessage << "\n"
        << "private room link 2: " << S::SharePrivateLinkMessage2 << "\n"
        << "invitation: " << S::facebookInviteMessage << "\n"
        << "store link prefix: " << S::StoreLinkPrefix << "\n";
    // Only constants are printed, the name of each variable and its default. Nothing is read from
    // the environment, so a machine that sets these variables still gets the same output.
    out << "== Deployment: variable, default\n"
        << deployment::kPackageNameVariable << " " << deployment::kDefaultPackageName << "\n"
        << deployment::kTitleIdVariable << " " << deployment::kDefaultTitleId << "\n"
        << deployment::kRoomsAppIdVariable << " " << deployment::kDefaultRoomsAppId << "\n"
        << deployment::kChatAppIdVariable << " " << deployment::kDefaultChatAppId << "\n";
}

void printCatalogues(std::ostream& out) {
    using S = StaticStrings;
    out << "== Stakes: index, stake, label\n";
    // bidValues gives the length and bidValuesStrings is read at the same index, so the label list
    // must be at least as long as the stake list.
    for (std::size_t i = 0; i < S::bidValues.size(); ++i) {
        out << i << " " << S::bidValues[i] << " " << S::bidValuesStrings[i] << "\n";
    }
    out << "== Free chat phrases\n";
    for (std::string_view phrase : S::chatMessages) {
        out << phrase << "\n";
    }
    out << "== Chat packs: index, name, price, phrases\n";
    // The pack number k indexes the names, the prices and the phrase lists together. A new pack
    // needs an entry at the same place in all three.
    for (std::size_t k = 0; k < S::chatNames.size(); ++k) {
        out << k << " " << S::chatNames[k] << " " << S::chatPrices[k] << "\n";
        for (std::string_view phrase : S::chatMessagesExtended[k]) {
            out << "  " << phrase << "\n";
        }
    }
    out << "== Emoji packs: pack, price\n";
    // There is no pack count here: the loop stops at the first number without a price. Pack
    // numbers must run from 0 without a gap, or the packs after the gap would not be printed.
    for (int pack = 0; emojiPackPrice(pack); ++pack) {
        out << pack << " " << *emojiPackPrice(pack) << "\n";
    }
}

// The numbers devices exchange.
void printCodes(std::ostream& out) {
    // The value is a template parameter because several unrelated enums pass through here. The
    // cast prints a number even where an enum is stored in a byte, which a stream would otherwise
    // write as a character.
    const auto line = [&out](std::string_view name, auto value) {
        out << name << " " << static_cast<int>(value) << "\n";
    };
    out << "== Rule variants and table kinds\n";
    line("Classic", MyGameMode::Classic);
    line("Master", MyGameMode::Master);
    line("Quick", MyGameMode::Quick);
    line("TwoPlayer", MyGameType::TwoPlayer);
    line("FourPlayer", MyGameType::FourPlayer);
    line("Private", MyGameType::Private);
    out << "== Event codes\n";
    // The names are literals and the numbers come from the enums. Inserting an enumerator in the
    // middle therefore shows up as changed numbers on the lines after it.
    line("DiceRoll", EnumGame::DiceRoll);
    line("PawnMove", EnumGame::PawnMove);
    line("PawnRemove", EnumGame::PawnRemove);
    line("BeginPrivateGame", EnumPhoton::BeginPrivateGame);
    line("NextPlayerTurn", EnumPhoton::NextPlayerTurn);
    line("StartWithBots", EnumPhoton::StartWithBots);
    line("StartGame", EnumPhoton::StartGame);
    line("SendChatMessage", EnumPhoton::SendChatMessage);
    line("SendChatEmojiMessage", EnumPhoton::SendChatEmojiMessage);
    line("AddFriend", EnumPhoton::AddFriend);
    line("FinishedGame", EnumPhoton::FinishedGame);
    line("ReadyToPlay", EnumPhoton::ReadyToPlay);
    line("SendCustomChatMessage", EnumPhoton::SendCustomChatMessage);
}

// What a device starts with before any menu or match has run.
void printGameManagerStart(std::ostream& out) {
    // The app is made first and its scope stays open until the function returns, so the game
    // manager is fetched and read inside that scope.
    engine::App app(memoryConfig());
    engine::App::Scope scope(app);
    const GameManager& gm = GameManager::Instance();
    // Tells only whether a component is there. Printing the pointer itself would give a different
    // text on every run.
    const auto registered = [](const auto& component) { return component ? "set" : "none"; };
    out << "== Game state at start\n"
        << "match scene " << gm.GameScene << "\n"
        << "mode " << static_cast<int>(gm.mode) << ", table kind " << static_cast<int>(gm.type)
        << ", seats " << gm.requiredPlayers << ", ready " << gm.readyPlayersCount << "\n"
        << "turn time " << gm.playerTime << " s, payout " << gm.payoutCoins << "\n"
        << "opponent slots " << gm.opponentsIDs.size() << " " << gm.opponentsNames.size() << " "
        << gm.opponentsAvatars.size() << " " << gm.opponentsPawnSpriteIndex.size() << " "
        << gm.opponentsDiceSpriteIndex.size() << " " << gm.opponentsSubscribedStatus.size()
        << ", opponent active " << yesNo(gm.opponentActive) << "\n"
        << "profile loaded " << yesNo(gm.myPlayerData.hasData()) << ", coins "
        << gm.myPlayerData.GetCoins() << ", matches played "
        << gm.myPlayerData.GetPlayedGamesCount() << "\n"
        << "mini game " << registered(gm.miniGame) << ", backend manager "
        << registered(gm.playfabManager) << "\n";
}

TEST(Catalogue, MatchesTheGoldenFile) {
    // One stream collects all sections and is compared once. The order of these calls is the
    // layout of the golden file, so moving a call changes the expected text.
    std::ostringstream out;
    printStoredKeys(out);
    printProfileKeys(out);
    printFixedValues(out);
    printCatalogues(out);
    printCodes(out);
    printGameManagerStart(out);
    EXPECT_TRUE(test_support::matchesGolden(out.str(), "tests/menu/golden/catalogue.txt"));
}

TEST(StoredKeys, TheTableListsEveryDeclaredKey) {
    // A key added to the header but not to the table would be missing from the golden file
    // and from the checks below.
    std::ifstream header(test_support::sourcePath("menu/prefs_keys.h"));
    // Without this check an unreadable header would look like one that declares no keys.
    ASSERT_TRUE(header.good());
    std::map<std::string, bool> declared; // name -> integer key
    for (std::string line; std::getline(header, line);) {
        // A line starting with "inline constexpr IntKey kName{" is recorded as kName with true,
        // and the same line with TextKey as kName with false. The declaration must start in the
        // first column with exactly this spacing, or it is not seen.
        for (const auto& [type, integer] : {std::pair{"IntKey", true}, {"TextKey", false}}) {
            const std::string start = std::string("inline constexpr ") + type + " ";
            if (line.starts_with(start)) {
                const std::string rest = line.substr(start.size());
                declared[rest.substr(0, rest.find('{'))] = integer;
            }
        }
    }
    std::map<std::string, bool> listed;
    for (const stored_keys::Row& row : stored_keys::all()) {
        listed[std::string(row.declared)] = row.absent.has_value();
    }
    // Had the declaration style changed, the scan could find nothing, and an equally empty table
    // would then compare as equal.
    EXPECT_FALSE(declared.empty());
    // Comparing the maps works in both directions: a key missing from the table, a row without a
    // declaration and a row of the wrong type all fail.
    EXPECT_EQ(listed, declared);
}

TEST(StoredKeys, NoTwoKeysCanBeTheSameText) {
    // Indexed and calendar keys are made by appending to a text, so a prefix could produce
    // another key's text ("Reward" + "3" against a key "Reward3"); try a wide range of indexes.
    constexpr int kIndexes = 120;
    std::map<std::string, std::string_view> owner;
    for (const stored_keys::Row& row : stored_keys::all()) {
        // Only these two shapes make several texts from one row. A plain key or a switch is tried
        // once, with n at 0.
        const bool many =
            row.shape == stored_keys::Shape::Indexed || row.shape == stored_keys::Shape::Calendar;
        for (int n = 0; n < (many ? kIndexes : 1); ++n) {
            const std::string key = stored_keys::storedKey(row, n);
            // emplace keeps the first owner when the text is already taken, so the message can
            // name both keys. One map serves all rows and indexes, so two indexes of the same row
            // that give the same text are caught as well.
            const auto [it, fresh] = owner.emplace(key, row.declared);
            EXPECT_TRUE(fresh) << key << " is made by " << it->second << " and " << row.declared;
        }
    }
}

} // namespace
