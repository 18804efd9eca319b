// The shop on the real menu scene, headless on the virtual clock: prices and the coin check,
// purchases made once however often they are pressed or rewarded, what the player owns, and the
// chosen skins in the next match.

#include "art/sprite_keys.h"
#include "board/game_dice_controller.h"
#include "board/pawn_look.h"
#include "core/static_strings.h"
#include "match/game_gui_controller.h"
#include "menu/prefs_keys.h"
#include "platform/engine/ui/image.h"
#include "shop/emoji_shop_controller.h"
#include "shop/owned_items_list.h"
#include "shop/shop_rules.h"
#include "shop/skin_shop_handler.h"
#include "shop/tabs_shop_handler.h"
#include "tests/shop/shop_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using shop::SkinKind;

/// The page objects of one skin kind.
struct SkinPage {
    SkinKind kind;
    const char* name; ///< "Dice" or "Pawn"
    prefs::IntKey selectedKey;
    std::string_view profileKey;
};
// Pawn skins use the name Puck in their stored keys and Pawn in their object names. Several tests
// pick a kind by position, with 0 for dice and 1 for pawns, so the order matters.
const SkinPage kPages[] = {
    {SkinKind::Dice, "Dice", prefs::kDiceIndex, MyPlayerData::DiceIndexKey},
    {SkinKind::Pawn, "Pawn", prefs::kPuckIndex, MyPlayerData::PuckIndexKey},
};

// Dice skin 3 gives Pages/SkinsPage/DiceSkins/ShopDice3. The path is relative to the shop, as
// ShopDevice::tap and shopObject expect.
std::string tilePath(const SkinPage& page, int skin) {
    return "Pages/SkinsPage/" + std::string(page.name) + "Skins/Shop" + page.name +
           std::to_string(skin);
}
// The lock is a child of its tile and repeats the tile's name, so dice skin 3 ends in
// ShopDice3/ShopDice3Lock.
std::string lockPath(const SkinPage& page, int skin) {
    return tilePath(page, skin) + "/Shop" + page.name + std::to_string(skin) + "Lock";
}
// Each kind has one pop-up for all its skins, so the path carries no skin number. A test has to
// tap a lock first, and that tap decides which skin the pay and video buttons are about.
std::string payPath(const SkinPage& page) {
    return std::string(page.name) + "UnlockPopUp/" + page.name + "PayCoins";
}
std::string videoPath(const SkinPage& page) {
    return std::string(page.name) + "UnlockPopUp/" + page.name + "WatchVideo";
}

bool locked(ShopDevice& device, const SkinPage& page, int skin) {
    return device.shopObject(lockPath(page, skin))->activeSelf();
}
// The mark is the tile's Selected child. Like locked(), this ignores hidden parents, so it can be
// asked while another tab is open.
bool marked(ShopDevice& device, const SkinPage& page, int skin) {
    return device.shopObject(tilePath(page, skin) + "/Selected")->activeSelf();
}

TEST(ShopCoinsLabel, GroupsOfThreeDigits) {
    // 999 and 1000 sit on either side of the first separator, and 1250000 needs two. The negative
    // cases check that the sign is not counted as a digit: -999 has three digits and must not
    // become "- 999".
    const std::pair<int, const char*> cases[] = {
        {0, "0"},          {7, "7"},          {999, "999"},        {1000, "1 000"},
        {7500, "7 500"},   {12345, "12 345"}, {250000, "250 000"}, {1250000, "1 250 000"},
        {-7500, "-7 500"}, {-999, "-999"},
    };
    for (const auto& [coins, label] : cases) {
        EXPECT_EQ(shop::coinsLabel(coins), label) << coins;
    }
}

TEST(ShopPanels, TheMenuPanelsDrawOverTheShopOpenedFromItsButton) {
    ShopDevice device(0);
    // The constructor has already opened the shop, so it is closed here to make the menu button do
    // the opening.
    device.shopObject("")->SetActive(false);
    ASSERT_TRUE(device.object("MainMenu/OpenShop")->getComponent<engine::Button>()->click());
    ASSERT_TRUE(device.shown("Shop"));
    ASSERT_TRUE(device.tap("ShopTabPHRASES"));
    // With 0 coins any priced pack is refused, which brings up the panel whose place is checked
    // below.
    ASSERT_TRUE(device.tap("Pages/PhrasesPage/Phrases5/BuyPhrases5"));
    ASSERT_TRUE(device.shown("NotEnoughCoins"));
    const int shopAt = device.shopObject("")->siblingIndex();
    // The panels and the shop are siblings under Canvas, and a later sibling is drawn over an
    // earlier one. With a lower index the panel would be active but covered by the shop.
    EXPECT_GT(device.object("NotEnoughCoins")->siblingIndex(), shopAt);
    EXPECT_GT(device.object("VideoNotAvaiblePanel")->siblingIndex(), shopAt);
}

TEST(ShopSkins, AFreshInstallOwnsOnlyTheFirstSkinOfEachKind) {
    // 20000 coins would pay for a skin at 7500, so the locks expected below come from what is
    // owned and not from what can be afforded.
    ShopDevice device(20000);
    ASSERT_TRUE(device.shown("Shop"));
    for (const SkinPage& page : kPages) {
        for (int skin = 0; skin < shop::skinCount(page.kind); ++skin) {
            EXPECT_EQ(locked(device, page, skin), skin != 0) << page.name << " " << skin;
            EXPECT_EQ(marked(device, page, skin), skin == 0) << page.name << " " << skin;
        }
    }
}

TEST(ShopSkins, CoinPurchaseNeedsTheWholePriceAndSelectsTheSkin) {
    struct Case {
        int balance;
        bool buys;
    };
    // 7500 is the exact price and 7499 is one coin short, which pins the check to "at least the
    // price". From 30000 a purchase must leave 22500.
    const Case cases[] = {{7500, true}, {7499, false}, {0, false}, {30000, true}};
    for (const SkinPage& page : kPages) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(page.name) + " with " + std::to_string(c.balance));
            ShopDevice device(c.balance);
            ASSERT_TRUE(device.tap(lockPath(page, 3)));
            // shown() starts below Canvas and needs the Shop/ prefix, while tap() adds it by
            // itself.
            ASSERT_TRUE(device.shown("Shop/" + std::string(page.name) + "UnlockPopUp"));
            ASSERT_TRUE(device.tap(payPath(page)));
            device.run(0.5f);

            EXPECT_EQ(device.coins(), c.buys ? c.balance - 7500 : c.balance);
            EXPECT_EQ(device.shown("NotEnoughCoins"), !c.buys);
            EXPECT_EQ(locked(device, page, 3), !c.buys);
            EXPECT_EQ(device.shown("Shop/" + std::string(page.name) + "UnlockSuccess"), c.buys);
            // The pop-up closes after a purchase but stays open after a refusal, with the skin
            // still locked.
            EXPECT_EQ(device.shown("Shop/" + std::string(page.name) + "UnlockPopUp"), !c.buys);
            const int selected = c.buys ? 3 : 0;
            // The choice is kept twice, as a number in the device's settings and as text in the
            // profile. Both must change together: the settings stay on the device, and the profile
            // is what the account carries.
            EXPECT_EQ(prefs::read(device.app.settings(), page.selectedKey), selected);
            EXPECT_EQ(device.profile(page.profileKey), std::to_string(selected));
            EXPECT_TRUE(marked(device, page, selected));
            // Selecting skin 3 must also take the mark off skin 0. After a refusal skin 0 keeps
            // it.
            EXPECT_EQ(marked(device, page, 0), selected == 0);
        }
    }
}

TEST(ShopSkins, ADoublePressOnThePayButtonChargesOnce) {
    for (const SkinPage& page : kPages) {
        ShopDevice device(20000);
        ASSERT_TRUE(device.tap(lockPath(page, 2)));
        // Both presses land before the pop-up has gone (a quick double tap).
        auto* handler = device.component<SkinShopHandler>("Pages/SkinsPage/" +
                                                          std::string(page.name) + "Skins");
        ASSERT_NE(handler, nullptr);
        // The handler is called directly, twice in a row with no frame in between, so the closing
        // of the pop-up cannot be what stops the second purchase.
        handler->BuyWithCoins();
        handler->BuyWithCoins();
        // 20000 would cover two payments of 7500, so a second charge would go through and leave
        // 5000. The expected 12500 therefore shows that the repeat was recognised, and not that
        // the money ran out.
        EXPECT_EQ(device.coins(), 20000 - 7500) << page.name;
        EXPECT_FALSE(locked(device, page, 2));
    }
}

TEST(ShopSkins, AVideoUnlocksForFreeOnceEvenWhenItsRewardRepeats) {
    for (const SkinPage& page : kPages) {
        ShopDevice device(100);
        // One finished video hands out its reward three times, and the unlock has to take effect
        // once.
        device.video->grantsPerVideo = 3;
        ASSERT_TRUE(device.tap(lockPath(page, 4)));
        ASSERT_TRUE(device.tap(videoPath(page)));
        EXPECT_EQ(device.video->shows, 1);
        EXPECT_TRUE(locked(device, page, 4)) << "nothing until the video ran to its end";
        // The player looks at another skin while the video plays.
        ASSERT_TRUE(device.tap(lockPath(page, 5)));
        device.video->finish();
        device.run(0.5f);

        EXPECT_FALSE(locked(device, page, 4)) << page.name;
        EXPECT_TRUE(locked(device, page, 5)) << page.name;
        EXPECT_EQ(device.coins(), 100) << "a video costs nothing";
        // An unlock by video also selects the skin, just as a purchase with coins does.
        EXPECT_EQ(prefs::read(device.app.settings(), page.selectedKey), 4);
        EXPECT_EQ(device.profile(page.profileKey), "4");
    }
}

TEST(ShopSkins, AVideoClosedEarlyUnlocksNothingAndTheNextTapPlaysAnother) {
    const SkinPage& page = kPages[0];
    ShopDevice device(100);
    ASSERT_TRUE(device.tap(lockPath(page, 3)));
    ASSERT_TRUE(device.tap(videoPath(page)));
    // Closing early ends the video without a reward. The purchase must not stay marked as in
    // progress, or the next tap on the video button would do nothing.
    device.video->closeEarly();
    device.run(0.5f);
    EXPECT_TRUE(locked(device, page, 3));
    ASSERT_TRUE(device.tap(videoPath(page)));
    // The count covers the closed video and this new one, so 2 proves that the second tap really
    // started another.
    EXPECT_EQ(device.video->shows, 2);
    device.video->finish();
    device.run(0.5f);
    EXPECT_FALSE(locked(device, page, 3));
}

TEST(ShopSkins, NoVideoToPlayShowsThePanelAndChangesNothing) {
    const SkinPage& page = kPages[0];
    ShopDevice device(100);
    // The tap on the video button still succeeds in this state. The handler has to notice that
    // nothing is ready, show the panel and leave the skin locked.
    device.video->ready = false;
    ASSERT_TRUE(device.tap(lockPath(page, 1)));
    ASSERT_TRUE(device.tap(videoPath(page)));
    EXPECT_TRUE(device.shown("VideoNotAvaiblePanel"));
    EXPECT_EQ(device.video->shows, 0);
    EXPECT_EQ(device.video->loadRequests, 1) << "a video is asked for, for the next try";
    EXPECT_TRUE(locked(device, page, 1));
    EXPECT_EQ(device.coins(), 100);
}

TEST(ShopSkins, AVideoThatEndsAfterTheMenuWasLeftStillUnlocks) {
    const SkinPage& page = kPages[1];
    ShopDevice device(0);
    ASSERT_TRUE(device.tap(lockPath(page, 2)));
    ASSERT_TRUE(device.tap(videoPath(page)));
    // The video outlives the page that started it, so its reward cannot depend on the old shop's
    // objects still being there.
    scenes::openMenuWindow(device.app, "wheel"); // a new menu: the old shop is gone
    device.run(0.5f);
    device.video->finish();
    device.run(0.5f);
    // The stored values are checked, because the shop that started the video no longer exists. A
    // pawn unlock is kept as BoughtPuck and the skin number, with 1 for owned.
    EXPECT_EQ(device.app.settings().getInt("BoughtPuck2", 0), 1);
    EXPECT_EQ(prefs::read(device.app.settings(), prefs::kPuckIndex), 2);
}

TEST(ShopSkins, ATapOnAnOwnedSkinSelectsItAndALockedOneDoesNot) {
    const SkinPage& page = kPages[0];
    ShopDevice device(0);
    // The unlock is written straight into the settings, so the page does not hear of it. It has to
    // be hidden and shown once to read the settings again.
    device.app.settings().setInt("BoughtDice5", 1);
    device.shopObject("Pages/SkinsPage")->SetActive(false); // shown again: rebuilt
    device.shopObject("Pages/SkinsPage")->SetActive(true);
    EXPECT_FALSE(locked(device, page, 5));
    ASSERT_TRUE(device.tap(tilePath(page, 5)));
    EXPECT_TRUE(marked(device, page, 5));
    EXPECT_FALSE(marked(device, page, 0));
    EXPECT_EQ(device.profile(MyPlayerData::DiceIndexKey), "5");
    // The lock over a skin not owned takes a finger's tap; a press that reaches the tile
    // anyway selects nothing.
    device.tap(tilePath(page, 1));
    EXPECT_EQ(prefs::read(device.app.settings(), prefs::kDiceIndex), 5);
    EXPECT_EQ(device.profile(MyPlayerData::DiceIndexKey), "5");
    EXPECT_TRUE(marked(device, page, 5));
}

TEST(ShopPhrases, PricesNamesAndBubbles) {
    ShopDevice device(0);
    // The labels are written out by hand, so a change to a price or to the digit grouping shows up
    // here. Item k must carry label k: Phrases3 reads "50 000".
    const char* labels[] = {"1 000", "5 000", "10 000", "50 000", "100 000", "250 000"};
    for (int k = 0; k < 6; ++k) {
        const std::string item = "Pages/PhrasesPage/Phrases" + std::to_string(k);
        EXPECT_EQ(device.text(item + "/BuyPhrases" + std::to_string(k) + "/Price"), labels[k]);
        EXPECT_EQ(device.text(item + "/Name"), StaticStrings::chatNames[static_cast<size_t>(k)]);
        // Each item previews six phrases, and bubble b of item k shows phrase b of pack k.
        for (int b = 0; b < 6; ++b) {
            const std::string bubble = item + "/Bubble" + std::to_string(b);
            EXPECT_TRUE(device.shopObject(bubble)->activeSelf()) << bubble;
            EXPECT_EQ(device.text(bubble + "/Text"),
                      StaticStrings::chatMessagesExtended[static_cast<size_t>(k)]
                                                         [static_cast<size_t>(b)]);
        }
    }
}

/// A phrase or emoji item: where it is and what a purchase records.
struct PackCase {
    std::string tab;    ///< the tab of its page
    std::string item;   ///< path of the item
    std::string button; ///< its buy button's name
    int price;
    std::string_view key; ///< profile list it goes into
    std::string recorded; ///< the list after the purchase
};

// Covers the first and the last phrase pack and three of the five emoji packs. Both kinds record
// the item's own number in the list, so Phrases5 gives ;'5' and Emoji4 gives ;'4'.
std::vector<PackCase> packCases() {
    return {
        {"ShopTabPHRASES", "Pages/PhrasesPage/Phrases0", "BuyPhrases0", 1000,
         MyPlayerData::ChatsKey, ";'0'"},
        {"ShopTabPHRASES", "Pages/PhrasesPage/Phrases5", "BuyPhrases5", 250000,
         MyPlayerData::ChatsKey, ";'5'"},
        // Emoji item i sells pack i + 1 and records i.
        {"ShopTabEMOJI", "Pages/EmojiPage/Emoji0", "BuyEmoji0", 1000, MyPlayerData::EmojiKey,
         ";'0'"},
        {"ShopTabEMOJI", "Pages/EmojiPage/Emoji2", "BuyEmoji2", 10000, MyPlayerData::EmojiKey,
         ";'2'"},
        {"ShopTabEMOJI", "Pages/EmojiPage/Emoji4", "BuyEmoji4", 100000, MyPlayerData::EmojiKey,
         ";'4'"},
    };
}

TEST(ShopPacks, APurchaseNeedsThePriceAndIsRecordedOnce) {
    for (const PackCase& c : packCases()) {
        // Each item is tried with exactly its price and with one coin less. Phrases0 is bought
        // with 1000 coins and refused with 999.
        for (int balance : {c.price, c.price - 1}) {
            SCOPED_TRACE(c.item + " with " + std::to_string(balance));
            const bool buys = balance >= c.price;
            ShopDevice device(balance);
            const std::string button = c.item + "/" + c.button;
            // The tab is opened first, because the shop starts on the skins and the Owned check
            // below needs the item's page to be visible.
            ASSERT_TRUE(device.tap(c.tab));
            ASSERT_TRUE(device.tap(button));
            // A second press before the button has gone (and a second call behind it).
            device.tap(button);
            // Calling buy() goes round the button, so a disabled button cannot be the only thing
            // that stops a second purchase. The item itself has to know that it is owned.
            device.component<PackShopItem>(c.item)->buy();
            device.run(0.5f);

            // The exact price leaves 0 coins. A repeat that was treated as a new purchase would
            // then fail for lack of money and raise NotEnoughCoins, which the next check rules
            // out.
            EXPECT_EQ(device.coins(), buys ? 0 : balance);
            EXPECT_EQ(device.shown("NotEnoughCoins"), !buys);
            // A refused purchase leaves the list as the empty text set by the constructor. A pack
            // recorded twice would read ;'0';'0' and fail the comparison.
            EXPECT_EQ(device.profile(c.key), buys ? c.recorded : "");
            // The button is switched off once the pack is owned, and it stays usable after a
            // refusal so that the player can try again later.
            EXPECT_EQ(device.component<engine::Button>(button)->interactable, !buys);
            EXPECT_EQ(device.shown("Shop/" + c.item + "/Owned"), buys);
            if (buys) {
                EXPECT_EQ(device.text(c.item + "/Owned/Text"), "Owned");
            }
            // The coin label follows the balance.
            EXPECT_EQ(device.text("Coins"), shop::coinsLabel(device.coins()));
        }
    }
}

TEST(ShopEmoji, ItemsAreNumberedOneBelowTheirPack) {
    // The account bought the pack stored as 0: that is pack 1, list item 0.
    ShopDevice device(0, "", ";'0'");
    EXPECT_TRUE(device.shown("Shop/Pages/EmojiPage/Emoji0/Owned") ||
                device.shopObject("Pages/EmojiPage/Emoji0/Owned")->activeSelf());
    // Item 1 would be marked if the stored 0 were read with a shift of one, so this check fixes
    // the numbering from the other side.
    EXPECT_FALSE(device.shopObject("Pages/EmojiPage/Emoji1/Owned")->activeSelf());
    for (int i = 0; i < 5; ++i) {
        const std::string item = "Pages/EmojiPage/Emoji" + std::to_string(i);
        EXPECT_EQ(device.text(item + "/Name"), "Emoji pack " + std::to_string(i + 1));
        auto* controller = device.component<EmojiShopController>(item);
        ASSERT_EQ(controller->emojiImages.size(), 12u);
        // Picture set 0 belongs to no item here, as the account has that pack for free. Item 0
        // shows set 1 and item 4 shows set 5, each with pictures 0 to 11.
        EXPECT_EQ(controller->emojiImages[0]->sprite.key, art::emojiKey(i + 1, 0));
        EXPECT_EQ(controller->emojiImages[11]->sprite.key, art::emojiKey(i + 1, 11));
    }
}

TEST(ShopTabs, OpensOnSkinsAndShowsOnePageAtATime) {
    ShopDevice device(0);
    auto* tabs = device.shopObject("")->getComponent<TabsShopHandler>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->shownTab(), 0);
    const char* tabNames[] = {"ShopTabSKINS", "ShopTabPHRASES", "ShopTabEMOJI", "ShopTabOWNED"};
    const char* pages[] = {"SkinsPage", "PhrasesPage", "EmojiPage", "OwnedPage"};
    // The order starts away from the skins tab, which is already open, so each tap has to change
    // the page. t picks a tab and the page at the same place in the second array, so both arrays
    // must keep the same order.
    for (int t : {2, 3, 1, 0}) {
        ASSERT_TRUE(device.tap(tabNames[t]));
        for (int p = 0; p < 4; ++p) {
            // Compares all four pages after each tap, so a page left open by the previous tab
            // would fail as well as one that did not open.
            EXPECT_EQ(device.shown(std::string("Shop/Pages/") + pages[p]), p == t);
            EXPECT_EQ(device.shopObject(std::string(tabNames[p]) + "/Highlight")->activeSelf(),
                      p == t);
            // The chosen tab keeps its own colour; the others are tinted.
            EXPECT_EQ(device.shopObject(tabNames[p])->getComponent<engine::Image>()->color ==
                          engine::Color::white(),
                      p == t)
                << tabNames[p];
        }
    }
    // Closed on the emoji page, the shop opens on the skins again.
    ASSERT_TRUE(device.tap("ShopTabEMOJI"));
    // Opening the shop again has to reset the tab buttons as well as the page. That is why the
    // colours of both the new and the old tab are checked below.
    device.shopObject("")->SetActive(false);
    device.shopObject("")->SetActive(true);
    EXPECT_EQ(tabs->shownTab(), 0);
    EXPECT_EQ(device.shopObject("ShopTabSKINS")->getComponent<engine::Image>()->color,
              engine::Color::white());
    EXPECT_NE(device.shopObject("ShopTabEMOJI")->getComponent<engine::Image>()->color,
              engine::Color::white());
}

TEST(ShopOwned, ListsWhatThePlayerHasInPageOrder) {
    using Kind = shop::OwnedItem::Kind;
    struct Case {
        const char* what;
        std::vector<std::string> unlocked; ///< stored unlock keys
        std::string chats;
        std::string emoji;
        std::string diceSelected;
        // Each expected row gives the kind, the number and whether it is in use. Stored ;'13';'2'
        // leads to a single phrase row, number 2, because 13 is not one of the shop's packs.
        // Stored emoji 4 is listed as 5, since 0 stands for the free pack.
        std::vector<shop::OwnedItem> expected;
    };
    const Case cases[] = {
        {"fresh account",
         {},
         "",
         "",
         "0",
         {{Kind::Dice, 0, true}, {Kind::Pawn, 0, true}, {Kind::Emoji, 0, false}}},
        {"bought skins and packs",
         {"BoughtDice3", "BoughtPuck5"},
         ";'13';'2'",
         ";'4'",
         "3",
         {{Kind::Dice, 0, false},
          {Kind::Dice, 3, true},
          {Kind::Pawn, 0, true},
          {Kind::Pawn, 5, false},
          {Kind::Phrases, 2, false},
          {Kind::Emoji, 0, false},
          {Kind::Emoji, 5, false}}},
        // An account never given an emoji list reads "error": it owns the free pack only.
        {"no emoji list",
         {},
         "",
         "(missing)",
         "0",
         {{Kind::Dice, 0, true}, {Kind::Pawn, 0, true}, {Kind::Emoji, 0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShopDevice device(0, c.chats, c.emoji);
        // A reference to the live profile, so the edits below reach the game directly. They must
        // come before the tap on the owned tab, which builds the list.
        MyPlayerData::Map& data = *device.gm().myPlayerData.data;
        // "(missing)" is a marker for this test. The constructor writes an emoji key in any case,
        // so the key has to be removed again to get a profile without one.
        if (c.emoji == "(missing)") {
            data.erase(std::string(MyPlayerData::EmojiKey));
        }
        data[std::string(MyPlayerData::DiceIndexKey)] = c.diceSelected;
        for (const std::string& key : c.unlocked) {
            device.app.settings().setInt(key, 1);
        }
        ASSERT_TRUE(device.tap("ShopTabOWNED"));
        auto* owned = device.component<OwnedItemsList>("Pages/OwnedPage");
        // The comparison covers order too: dice, pawns, phrases, then emoji, and by rising number
        // within a kind.
        EXPECT_EQ(owned->items(), c.expected);
        device.run(0.1f); // the rows of an earlier visit go at the end of the frame
        EXPECT_EQ(device.shopObject("Pages/OwnedPage/OwnedList")->childCount(), c.expected.size());
    }
}

TEST(ShopOwned, ShowingThePageAgainShowsAPurchaseMadeMeanwhile) {
    ShopDevice device(5000);
    ASSERT_TRUE(device.tap("ShopTabOWNED"));
    device.run(0.1f);
    // A fresh account has three rows here: the first dice, the first pawn and the free emoji pack.
    const std::size_t before = device.shopObject("Pages/OwnedPage/OwnedList")->childCount();
    ASSERT_TRUE(device.tap("ShopTabPHRASES"));
    ASSERT_TRUE(device.tap("Pages/PhrasesPage/Phrases1/BuyPhrases1"));
    ASSERT_TRUE(device.tap("ShopTabOWNED"));
    device.run(0.1f);
    // One more row means the list was rebuilt. If the rows of the first visit had stayed, three
    // old and four new ones would make 7 in place of 4. The 5000 coins pay for Phrases1 exactly.
    EXPECT_EQ(device.shopObject("Pages/OwnedPage/OwnedList")->childCount(), before + 1);
}

TEST(ShopOwned, ATapOnAnOwnedSkinPutsItInUse) {
    ShopDevice device(0);
    device.app.settings().setInt("BoughtPuck4", 1);
    ASSERT_TRUE(device.tap("ShopTabOWNED"));
    // Dice 0, pawn 0 (in use), pawn 4, free emoji.
    ASSERT_EQ(device.component<OwnedItemsList>("Pages/OwnedPage")->items().size(), 4u);
    // Rows are named by their place in the list, so Owned1 is pawn 0 and Owned2 is pawn 4. The row
    // of the skin in use refuses the click, and tap() reports that as false.
    EXPECT_FALSE(device.tap("Pages/OwnedPage/OwnedList/Owned1")) << "already in use";
    ASSERT_TRUE(device.tap("Pages/OwnedPage/OwnedList/Owned2"));
    device.run(0.1f);
    EXPECT_EQ(device.profile(MyPlayerData::PuckIndexKey), "4");
    EXPECT_EQ(prefs::read(device.app.settings(), prefs::kPuckIndex), 4);
    // Read again after the tap, because the selection flags must have moved from row 1 to row 2
    // while the order of the rows stayed the same.
    const auto& items = device.component<OwnedItemsList>("Pages/OwnedPage")->items();
    EXPECT_FALSE(items[1].selected);
    EXPECT_TRUE(items[2].selected);
    // The skins page shows the new choice when it is opened again.
    ASSERT_TRUE(device.tap("ShopTabSKINS"));
    // The choice was made on the owned page, so the skins page has to pick it up when its tab
    // opens.
    EXPECT_TRUE(marked(device, kPages[1], 4));
    EXPECT_FALSE(marked(device, kPages[1], 0));
}

TEST(ShopSkins, TheChosenSkinsPlayInTheNextMatch) {
    // An account read before it had the skin keys still plays the skins just chosen.
    for (bool keysInProfile : {true, false}) {
        SCOPED_TRACE(keysInProfile ? "skin keys in the profile" : "profile without skin keys");
        ShopDevice device(20000);
        // The constructor writes both skin keys, so the case without them has to erase them before
        // any skin is chosen.
        if (!keysInProfile) {
            device.gm().myPlayerData.data->erase(std::string(MyPlayerData::DiceIndexKey));
            device.gm().myPlayerData.data->erase(std::string(MyPlayerData::PuckIndexKey));
        }
        // The dice skin is bought with coins and the pawn skin is earned with a video, so both
        // ways of unlocking are followed into the match. The numbers 3 and 4 differ, so swapping
        // the two choices would be noticed.
        ASSERT_TRUE(device.tap(lockPath(kPages[0], 3)));
        ASSERT_TRUE(device.tap(payPath(kPages[0])));
        ASSERT_TRUE(device.tap(lockPath(kPages[1], 4)));
        ASSERT_TRUE(device.tap(videoPath(kPages[1])));
        device.video->finish();

        scenes::startLocalMatch(device.app, {4, MyGameMode::Classic, false});
        device.clock.fastForward = true;
        // The skins are put on one second after the match screen starts.
        device.run(1.5f);
        GameGUIController* gui = GameGUIController::Instance();
        ASSERT_NE(gui, nullptr);
        for (int position = 0; position < 4; ++position) {
            // Position 0 is the player of this device and wears the chosen skins. The other three
            // must keep skin 0, which would fail if the choice were applied to the whole table.
            const int pawnSkin = position == 0 ? 4 : 0;
            const int diceSkin = position == 0 ? 3 : 0;
            for (PawnLook* look : gui->playersPawnsLooks[static_cast<size_t>(position)]) {
                ASSERT_NE(look, nullptr);
                EXPECT_EQ(look->skin(), pawnSkin) << "position " << position;
            }
            auto* dice = gui->PlayersDices[static_cast<size_t>(position)]
                             ->getComponent<GameDiceController>();
            // The dice are compared by the key of the picture they show, so the test sees what is
            // drawn and not just a stored number.
            EXPECT_EQ(dice->InitDiceImage->sprite.key, art::diceIdleKey(diceSkin))
                << "position " << position;
        }
    }
}

} // namespace
