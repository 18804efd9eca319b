#include "core/deployment_ids.h"
#include "core/static_strings.h"
#include "core/text_fields.h"
#include "platform/engine/app.h"
#include "tests/support/memory_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// The catalogue's texts and numbers themselves are in the golden file of the menu tests; these
// are the properties the game relies on.

/// The amount a stake label stands for: "400", "5k", "1M".
std::optional<long long> labelAmount(std::string_view label) {
    long long factor = 1;
    if (!label.empty() && (label.back() == 'k' || label.back() == 'M')) {
        factor = label.back() == 'k' ? 1000 : 1000000;
        label.remove_suffix(1);
    }
    const auto number = text_fields::toInt(label);
    if (!number) {
        return std::nullopt;
    }
    return *number * factor;
}

TEST(StakeTable, StakesRiseAndEachLabelShowsTheTwoSeatPot) {
    // The table list shows what a two-seat table pays its winner, so a label off by a digit
    // promises a prize the table does not pay.
    const auto& stakes = StaticStrings::bidValues;
    for (std::size_t i = 0; i < stakes.size(); ++i) {
        EXPECT_GT(stakes[i], i == 0 ? 0 : stakes[i - 1]) << i;
        EXPECT_EQ(labelAmount(StaticStrings::bidValuesStrings[i]), 2LL * stakes[i])
            << StaticStrings::bidValuesStrings[i];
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

/// Every phrase a chat event can carry: the free ones and those of every pack.
std::vector<std::string_view> allPhrases() {
    std::vector<std::string_view> phrases(StaticStrings::chatMessages.begin(),
                                          StaticStrings::chatMessages.end());
    for (const auto& pack : StaticStrings::chatMessagesExtended) {
        phrases.insert(phrases.end(), pack.begin(), pack.end());
    }
    return phrases;
}

TEST(ChatCatalogue, EveryPhraseComesBackWholeFromAChatEvent) {
    // A phrase travels as the first field of its event, joined to the sender's id by ";" with no
    // escaping; the receiver splits at every ";", so a phrase holding one would show nothing.
    const std::string sender = "8F3A2C11D0";
    for (std::string_view phrase : allPhrases()) {
        const std::string content = std::string(phrase) + ";" + sender;
        const auto fields = text_fields::split(content, ';');
        ASSERT_EQ(fields.size(), 2u) << phrase;
        EXPECT_EQ(fields[0], phrase);
        EXPECT_EQ(fields[1], sender) << phrase;
    }
}

TEST(ChatCatalogue, PacksAreNamedPricedAndFull) {
    for (std::size_t k = 0; k < StaticStrings::chatNames.size(); ++k) {
        EXPECT_FALSE(StaticStrings::chatNames[k].empty()) << k;
        EXPECT_GT(StaticStrings::chatPrices[k], 0) << StaticStrings::chatNames[k];
        for (std::string_view phrase : StaticStrings::chatMessagesExtended[k]) {
            EXPECT_FALSE(phrase.empty()) << StaticStrings::chatNames[k];
        }
    }
}

TEST(EmojiPrices, PackZeroIsFreeAndHasNoEntry) {
    const auto& prices = StaticStrings::emojisPrices;
    const int packs = static_cast<int>(prices.size()) + 1;
    EXPECT_EQ(emojiPackPrice(0), 0);
    for (int pack = 1; pack < packs; ++pack) {
        const int price = prices[static_cast<std::size_t>(pack - 1)];
        EXPECT_EQ(emojiPackPrice(pack), price) << pack;
        EXPECT_GT(price, 0) << pack;
    }
    for (int pack : {-1, packs, packs + 1}) {
        EXPECT_EQ(emojiPackPrice(pack), std::nullopt) << pack;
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
        {"https://games.example/more?x=1", IdForm::WebAddress, true},
        {"https://games.example", IdForm::WebAddress, true},
        {"http://games.example/more", IdForm::WebAddress, false}, // not encrypted
        {"https:///more", IdForm::WebAddress, false},             // no host
        {"https://user@games.example/", IdForm::WebAddress, false},
        {"https://games.example/more games", IdForm::WebAddress, false},
        {"file:///etc/passwd", IdForm::WebAddress, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(deployment::matchesForm(c.value, c.form), c.ok) << c.value;
    }
}

TEST(DeploymentIds, DefaultsHaveTheirForms) {
    using deployment::IdForm;
    // The built-in fallbacks, whatever the environment of this run holds.
    EXPECT_TRUE(deployment::matchesForm(deployment::kDefaultPackageName, IdForm::PackageName));
    EXPECT_TRUE(deployment::matchesForm(deployment::kDefaultTitleId, IdForm::TitleId));
    EXPECT_TRUE(deployment::matchesForm(deployment::kDefaultRoomsAppId, IdForm::Guid));
    EXPECT_TRUE(deployment::matchesForm(deployment::kDefaultChatAppId, IdForm::Guid));
    EXPECT_TRUE(deployment::matchesForm(deployment::kDefaultMoreGames, IdForm::WebAddress));
    EXPECT_NE(deployment::kDefaultRoomsAppId, deployment::kDefaultChatAppId);
    // What this run reads.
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
