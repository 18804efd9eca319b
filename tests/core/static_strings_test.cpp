#include "core/deployment_ids.h"
#include "core/static_strings.h"
#include "platform/engine/app.h"
#include "tests/support/memory_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(StakeTable, EightTablesWithTheirLabels) {
    struct Row {
        int stake;
        std::string_view label;
    };
    const std::vector<Row> rows = {{200, "400"},     {500, "1000"},   {2500, "5k"},
                                   {10000, "20k"},   {50000, "100k"}, {100000, "200k"},
                                   {250000, "500k"}, {500000, "1M"}};
    ASSERT_EQ(StaticStrings::bidValues.size(), rows.size());
    ASSERT_EQ(StaticStrings::bidValuesStrings.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(StaticStrings::bidValues[i], rows[i].stake) << i;
        EXPECT_EQ(StaticStrings::bidValuesStrings[i], rows[i].label) << i;
    }
}

TEST(StakeTable, RaisingAndLoweringStopAtTheEnds) {
    struct Case {
        int from, raised, lowered;
    };
    for (const Case& c : std::vector<Case>{{0, 1, 0}, {3, 4, 2}, {6, 7, 5}, {7, 7, 6}}) {
        EXPECT_EQ(raisedStakeIndex(c.from), c.raised) << c.from;
        EXPECT_EQ(loweredStakeIndex(c.from), c.lowered) << c.from;
    }
}

TEST(ChatCatalogue, FreePhrasesInOrder) {
    const std::vector<std::string_view> expected = {
        "Please don't kill",
        "Play Fast",
        "I will eat you",
        "You are good",
        "Well played",
        "Today is your day",
        "Hehehe",
        "Unlucky",
        "Thanks",
        "Yeah",
        "Remove Blockade",
        "Good Game",
        "Oops",
        "Today is my day",
        "All the best",
        "Hi",
        "Hello",
        "Nice move",
    };
    EXPECT_EQ(std::vector<std::string_view>(StaticStrings::chatMessages.begin(),
                                            StaticStrings::chatMessages.end()),
              expected);
}

TEST(ChatCatalogue, PacksWithNamesPricesAndPhrases) {
    struct Pack {
        std::string_view name;
        int price;
        std::array<std::string_view, 6> phrases;
    };
    const std::vector<Pack> packs = {
        {"Motivate",
         1000,
         {"Never give up", "You can do it", "I know you have it in you!", "You play like a pro!",
          "You can win now!", "You're great!"}},
        {"Emoticons", 5000, {":)", ":(", ":o", ";D", ":P", ":|"}},
        {"Cheers",
         10000,
         {"Keep it going", "Go opponents!", "Fabulastic", "You're awesome", "Best shot ever",
          "That was amazing"}},
        {"Gags", 50000, {"OMG", "LOL", "ROFL", "O'RLY?!", "CYA", "YOLO"}},
        {"Laughing",
         100000,
         {"Hahaha!!!", "Ho ho ho!!!", "Mwhahahaa", "Jejeje", "Booooo!", "Muuuuuuuhhh!"}},
        {"Talking", 250000, {"Yes", "No", "I don't know", "Maybe", "Definitely", "Of course"}},
    };
    for (std::size_t k = 0; k < packs.size(); ++k) {
        EXPECT_EQ(StaticStrings::chatNames[k], packs[k].name);
        EXPECT_EQ(StaticStrings::chatPrices[k], packs[k].price);
        EXPECT_EQ(StaticStrings::chatMessagesExtended[k], packs[k].phrases) << packs[k].name;
    }
}

TEST(MessageTexts, ExactTexts) {
    EXPECT_EQ(StaticStrings::facebookShareLinkTitle,
              "I'm playing Marbolt!. Available on Android and iOS.");
    EXPECT_EQ(StaticStrings::ShareScreenShotText,
              "I finished game in Marbolt. It's my score :-) Join me and download Marbolt:");
    EXPECT_EQ(StaticStrings::SharePrivateLinkMessage,
              "Join me in Marbolt. My PRIVATE ROOM CODE is:");
    EXPECT_EQ(StaticStrings::SharePrivateLinkMessage2, "Download Marbolt from:");
    EXPECT_EQ(StaticStrings::facebookInviteMessage, "Come play this great game!");
}

TEST(EmojiPrices, PackZeroIsFreeAndHasNoEntry) {
    struct Case {
        int pack;
        std::optional<int> price;
    };
    const std::vector<Case> cases = {
        {0, 0},     {1, 1000},   {2, 5000},         {3, 10000},
        {4, 50000}, {5, 100000}, {6, std::nullopt}, {-1, std::nullopt}};
    ASSERT_EQ(StaticStrings::emojisPrices.size(), 5u);
    for (const Case& c : cases) {
        EXPECT_EQ(emojiPackPrice(c.pack), c.price) << c.pack;
    }
}

TEST(DeploymentIds, Forms) {
    using deployment::IdForm;
    struct Case {
        std::string_view value;
        IdForm form;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"com.marbolt.ludoonline", IdForm::PackageName, true},
        {"com.example.game_app01", IdForm::PackageName, true},
        {"com.marbolt.ludo", IdForm::PackageName, false},        // too short
        {"com.marbolt.ludoonline2", IdForm::PackageName, false}, // too long
        {"commarboltludoonlinexx", IdForm::PackageName, false},  // one part only
        {"com..marbolt.ludoonlin", IdForm::PackageName, false},  // empty part
        {"com.marbolt.1udoonline", IdForm::PackageName, false},  // part starts with a digit
        {"com.marbolt.ludo-nline", IdForm::PackageName, false},
        {"4D4B1", IdForm::TitleId, true},
        {"ABCDEF", IdForm::TitleId, false},
        {"4d4b1", IdForm::TitleId, false}, // lower case
        {"4D4G1", IdForm::TitleId, false},
        {"6d61726c-0000-4000-8000-000000000001", IdForm::Guid, true},
        {"6D61726C-ABCD-4000-8000-00000000000F", IdForm::Guid, true},
        {"6d61726c00004000800000000000000001", IdForm::Guid, false},
        {"6d61726c-0000-4000-8000-00000000000g", IdForm::Guid, false},
        {"6d61726c-0000-4000-8000-0000000000012", IdForm::Guid, false},
        {"", IdForm::Guid, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(deployment::matchesForm(c.value, c.form), c.ok) << c.value;
    }
}

TEST(DeploymentIds, DefaultsHaveTheirForms) {
    using deployment::IdForm;
    EXPECT_TRUE(deployment::matchesForm(StaticStrings::AndroidPackageName(), IdForm::PackageName));
    EXPECT_TRUE(deployment::matchesForm(StaticStrings::PlayFabTitleID(), IdForm::TitleId));
    EXPECT_TRUE(deployment::matchesForm(StaticStrings::PhotonAppID(), IdForm::Guid));
    EXPECT_TRUE(deployment::matchesForm(StaticStrings::PhotonChatID(), IdForm::Guid));
    EXPECT_NE(StaticStrings::PhotonAppID(), StaticStrings::PhotonChatID());
    EXPECT_EQ(StaticStrings::StoreLink(), "https://play.google.com/store/apps/details?id=" +
                                              StaticStrings::AndroidPackageName());
}

TEST(DeploymentIds, EnvironmentValueUsedOnlyWhenWellFormed) {
    engine::App app(memoryConfig());
    engine::App::Scope scope(app);
    constexpr const char* kVariable = "MARBOLT_TEST_DEPLOYMENT_ID";
    struct Case {
        const char* value; // null: unset
        std::string expected;
        bool logged;
    };
    const std::vector<Case> cases = {
        {nullptr, "4D4B1", false},
        {"", "4D4B1", false},
        {"A0F99", "A0F99", false},
        {"not-a-title", "4D4B1", true},
    };
    for (const Case& c : cases) {
        app.console().clear();
        if (c.value == nullptr) {
            ::unsetenv(kVariable);
        } else {
            ::setenv(kVariable, c.value, 1);
        }
        EXPECT_EQ(deployment::readId(kVariable, deployment::IdForm::TitleId, "4D4B1"), c.expected);
        EXPECT_EQ(app.console().contains(kVariable, engine::LogLevel::Warning), c.logged);
        // Only the variable is named, never what it held.
        EXPECT_FALSE(app.console().contains("not-a-title"));
    }
    ::unsetenv(kVariable);
}

} // namespace
