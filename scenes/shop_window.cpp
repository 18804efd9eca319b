/*
 * Builds the shop once, hidden, as a single window with a coin balance, four tabs and a page for
 * each. The code here makes the objects and hands them to controller components through their
 * public fields; clicks call back into those controllers, which do the buying and selecting. Lists
 * filled side by side share an index, so the order in which tiles, tabs and pages are added
 * matters. The unlock screens hang under the window instead of their page and are found again by
 * name at the end, to be lifted over everything else.
 */
#include "scenes/shop_window.h"

#include "art/sprite_keys.h"
#include "core/static_strings.h"
#include "menu/change_store_tabs_color.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "scenes/scene_kit.h"
#include "shop/chat_shop_controller.h"
#include "shop/emoji_shop_controller.h"
#include "shop/owned_items_list.h"
#include "shop/shop_coins_label.h"
#include "shop/shop_profile.h"
#include "shop/skin_shop_handler.h"
#include "shop/tabs_shop_handler.h"
#include "shop/unlock_celebration.h"

#include <array>

namespace scenes {

namespace {

using engine::GameObject;

constexpr engine::Color kGold{1, 0.85f, 0.25f, 1};
constexpr engine::Color kMuted{0.35f, 0.38f, 0.48f, 1};
constexpr engine::Color kLockShade{0.08f, 0.09f, 0.16f, 0.42f};
// The size of the window and also of each page and holder inside it. As they all share one centre,
// positions on a page can be read as positions in the window: x from -350 to 350, y from -620 to
// 620.
constexpr engine::Vec2 kFrame{700, 1240};
// The hint line of a page, above the frame's lower border.
constexpr float kHintY = -540;

/// The skin pictures of a kind, by index.
std::vector<engine::Sprite> skinSprites(shop::SkinKind kind) {
    // The position in the list is the skin's index, which the tiles and the skin handler both rely
    // on.
    std::vector<engine::Sprite> sprites;
    for (int i = 0; i < shop::skinCount(kind); ++i) {
        sprites.push_back(
            {kind == shop::SkinKind::Dice ? art::diceIdleKey(i) : art::pawnOutlineKey(i)});
    }
    return sprites;
}

// The result goes into object names as well as into captions. "Dice" leads to "DiceUnlockPopUp",
// which buildShopWindow looks up by its full text, so a change here needs the same change there.
std::string kindName(shop::SkinKind kind) {
    return kind == shop::SkinKind::Dice ? "Dice" : "Pawn";
}

// Closing only deactivates the window, so its objects and the pointers that controllers hold to
// them stay valid for the next opening.
void closeButton(engine::App& app, GameObject* window, engine::Vec2 at) {
    kit::clickable(
        kit::picture(app, window, "Close", {at, {78, 78}}, art::iconKey("close"))->gameObject(),
        [window] { window->SetActive(false); });
}

/// A coin and an amount side by side, centred on `at`.
void coinAmount(engine::App& app, GameObject* parent, engine::Vec2 at, const std::string& amount,
                float size, engine::Color colour) {
    // Bold digits are about 0.62 of the font size wide; the gap keeps the coin off the text.
    const float textWidth = static_cast<float>(amount.size()) * size * 0.62f;
    // The icon, gap and text are laid out as one strip whose middle is at.x. For "500" at size 24
    // the text is 44.64 wide, the icon 27.6 and the gap 6, 78.24 in all: the icon's centre falls
    // at -25.32 and the text's at 16.8, so the strip runs from -39.12 to 39.12. The width counts
    // bytes, so the estimate holds for plain digits and signs, not for multi-byte characters.
    const float icon = size * 1.15f;
    const float gap = size * 0.25f;
    const float iconX = at.x - (icon + gap + textWidth) / 2 + icon / 2;
    kit::picture(app, parent, "Coin", {{iconX, at.y}, {icon, icon}}, art::iconKey("coin"));
    kit::label(app, parent, "Amount",
               {{iconX + icon / 2 + gap + textWidth / 2, at.y}, {textWidth + 8, size * 1.3f}},
               amount, size, colour, true);
}

// The fallback for a caller that brings no panel of its own. OK only hides it, so the same panel
// serves every page and each later purchase that fails.
GameObject* notEnoughCoinsPanel(engine::App& app, GameObject* canvas) {
    GameObject* panel =
        kit::windowFrame(app, canvas, "NotEnoughCoins", {580, 480}, "NOT ENOUGH COINS");
    kit::picture(app, panel, "Coin", {{0, 70}, {110, 110}}, art::iconKey("coin"));
    kit::label(app, panel, "Message", {{0, -30}, {500, 60}}, "You need more coins for this.", 30,
               kit::kInk);
    kit::label(app, panel, "Hint", {{0, -75}, {500, 50}}, "Win matches or spin the wheel for more.",
               24, kMuted);
    kit::button(app, panel, "Ok", {{0, -160}, {260, 84}}, art::uiKey("button_green"), "OK",
                [panel] { panel->SetActive(false); });
    panel->SetActive(false);
    return panel;
}

std::string unlockTitle(shop::SkinKind kind) {
    return kind == shop::SkinKind::Dice ? "UNLOCK DICE SKIN" : "UNLOCK PAWN SKIN";
}

/// The unlock pop-up and the success screen of one skin page.
void unlockScreens(engine::App& app, GameObject* window, SkinShopHandler* page) {
    // The handler's kind must be set before this call, since it decides the titles and the object
    // names.
    const std::string kind = kindName(page->kind);
    GameObject* popUp =
        kit::windowFrame(app, window, kind + "UnlockPopUp", {580, 700}, unlockTitle(page->kind));
    closeButton(app, popUp, {250, 290});
    kit::picture(app, popUp, "Back", {{0, 110}, {230, 230}}, art::shopKey("tile"));
    // The picture and the name start empty because one pop-up serves all skins of the kind; the
    // handler keeps pointers to both.
    page->IconImage = kit::picture(app, popUp, "Icon", {{0, 110}, {180, 180}}, "");
    page->IconTitle =
        kit::label(app, popUp, "SkinName", {{0, -30}, {520, 44}}, "", 32, kit::kInk, true);
    kit::label(app, popUp, "Message", {{0, -70}, {520, 40}}, "Use it in all your matches", 24,
               kMuted);
    // The caption stays empty because the coin and the price are added as children of the button.
    // The amount comes from the same constant as the price on the locks, so the two cannot differ.
    engine::Button* pay =
        kit::button(app, popUp, kind + "PayCoins", {{0, -150}, {380, 90}},
                    art::uiKey("button_green"), "", [page] { page->BuyWithCoins(); });
    coinAmount(app, pay->gameObject(), {0, 4}, shop::coinsLabel(shop::kSkinPrice), 36, kit::kWhite);
    engine::Button* video =
        kit::button(app, popUp, kind + "WatchVideo", {{0, -255}, {380, 90}},
                    art::uiKey("button_blue"), "", [page] { page->ShowRewardedAd(); });
    kit::picture(app, video->gameObject(), "Video", {{-120, 4}, {70, 70}}, art::shopKey("video"));
    kit::label(app, video->gameObject(), "Caption", {{36, 4}, {260, 50}}, "WATCH A VIDEO", 26,
               kit::kWhite, true);
    popUp->SetActive(false);
    page->BuyPopUpScreen = popUp;

    GameObject* success =
        kit::windowFrame(app, window, kind + "UnlockSuccess", {540, 620}, "UNLOCKED!");
    // Made before the icon, so that the icon draws over the rays.
    engine::Image* rays =
        kit::picture(app, success, "Rays", {{0, 40}, {310, 310}}, art::rewardKey("rays"));
    // The rays end under the header band; the icon sits at their centre.
    page->SuccessIconImage = kit::picture(app, success, "Icon", {{0, 40}, {170, 170}}, "");
    // Added once the rays and the icon exist, because it takes the objects of both. They share the
    // centre (0, 40), which keeps the icon in the middle of the rays.
    auto* show = success->addComponent<UnlockCelebration>();
    show->icon = page->SuccessIconImage->gameObject();
    show->rays = rays->gameObject();
    kit::label(app, success, "Message", {{0, -128}, {480, 50}}, "Your new skin is now in use", 28,
               kit::kInk, true);
    kit::button(app, success, kind + "UnlockOk", {{0, -216}, {260, 84}}, art::uiKey("button_green"),
                "GREAT", [success] { success->SetActive(false); });
    success->SetActive(false);
    page->BuySuccessScreen = success;
}

/// One section of the skins page: a caption and a grid of three by two skins.
void skinSection(engine::App& app, GameObject* page, SkinShopHandler* handler, float top) {
    const std::string kind = kindName(handler->kind);
    kit::label(app, page, kind + "Caption", {{0, top}, {640, 44}},
               handler->kind == shop::SkinKind::Dice ? "DICE SKINS" : "PAWN SKINS", 30, kit::kInk,
               true);
    const auto sprites = skinSprites(handler->kind);
    // The handler gets the same list that the tiles are drawn from, so a skin looks alike in the
    // grid and wherever the handler shows it.
    handler->IconSprites = sprites;
    // Each round adds one highlighter and one lock, so entry i of both lists belongs to skin i.
    // Skipping a skin here would shift all that follow.
    for (int i = 0; i < static_cast<int>(sprites.size()); ++i) {
        const int column = i % 3;
        const int line = i / 3;
        // Two sections of two rows fit between the tabs and the hint with a gap around each.
        const engine::Vec2 at{-200 + static_cast<float>(column) * 200,
                              top - 108 - static_cast<float>(line) * 160};
        const std::string name = "Shop" + kind + std::to_string(i);
        engine::Image* back = kit::picture(app, page, name, {at, {164, 152}}, art::shopKey("tile"));
        GameObject* tile = back->gameObject();
        // The index is captured by value, so each tile keeps its own number after the loop has
        // moved on.
        kit::clickable(tile, [handler, i] { handler->Select(i); });
        kit::picture(app, tile, "Skin", {{0, 8}, {106, 106}},
                     sprites[static_cast<std::size_t>(i)].key);
        handler->Highlighters.push_back(
            kit::picture(app, tile, "Selected", {{0, 0}, {174, 162}}, art::shopKey("selected"))
                ->gameObject());
        // The lock covers the tile and opens the unlock pop-up.
        engine::Image* lock = kit::picture(app, tile, name + "Lock", {{0, 0}, {152, 140}},
                                           art::uiKey("panel_dark"), kLockShade);
        // The lock is a later child than the picture and the highlight, so it draws over them, and
        // a click on it asks to buy the skin instead of selecting it.
        kit::clickable(lock->gameObject(), [handler, i] { handler->Buy(i); });
        kit::picture(app, lock->gameObject(), "LockIcon", {{48, 42}, {44, 44}},
                     art::iconKey("lock"));
        coinAmount(app, lock->gameObject(), {0, -40}, shop::coinsLabel(shop::kSkinPrice), 24,
                   kGold);
        // Gives the handler the whole lock, with its icon and price below it, so that one switch
        // of this object affects all three.
        handler->DisablerButtons.push_back(lock->gameObject());
    }
}

GameObject* skinsPage(engine::App& app, GameObject* pages, GameObject* window,
                      GameObject* tooFewCoins, GameObject* videoNotAvailable) {
    GameObject* page = kit::node(app, pages, "SkinsPage", {{0, 0}, kFrame});
    // The numbers are the heights of the captions. The second dice row is centred at -53 and ends
    // at -129, just above the pawn caption, whose box starts at -136. The second pawn row ends at
    // -502, above the hint's box at -520. A third row in either section would run into what lies
    // below.
    const std::pair<shop::SkinKind, float> sections[] = {{shop::SkinKind::Dice, 215},
                                                         {shop::SkinKind::Pawn, -158}};
    for (const auto& [kind, top] : sections) {
        // Each kind has its own holder and handler, so the two sections keep separate lists of
        // highlighters and locks.
        GameObject* holder = kit::node(app, page, kindName(kind) + "Skins", {{0, 0}, kFrame});
        auto* handler = holder->addComponent<SkinShopHandler>();
        // Set first, because both builders below read the kind from the handler.
        handler->kind = kind;
        handler->dialog = tooFewCoins;
        handler->VideoNotAvaiblePanel = videoNotAvailable;
        skinSection(app, holder, handler, top);
        // The parent is the window, not the page: the pop-ups can then be placed over the tabs,
        // which are children of the window too.
        unlockScreens(app, window, handler);
    }
    kit::label(app, page, "Hint", {{0, kHintY}, {600, 40}}, "Tap a skin you own to play with it",
               24, kMuted);
    return page;
}

/// The price button and the owned mark of a pack item, at the item's top right.
void packBuyButton(engine::App& app, GameObject* item, PackShopItem* controller,
                   const std::string& name, engine::Vec2 at) {
    // Stored in the controller together with the owned mark, so that it can show one or the other
    // in the same place. The click goes to the controller, which knows its pack; no index is
    // needed here.
    engine::Button* buy = kit::button(app, item, name, {at, {164, 46}}, art::uiKey("button_green"),
                                      "", [controller] { controller->buy(); });
    kit::picture(app, buy->gameObject(), "Coin", {{-56, 2}, {34, 34}}, art::iconKey("coin"));
    controller->priceText = kit::label(app, buy->gameObject(), "Price", {{20, 2}, {112, 36}}, "",
                                       22, kit::kWhite, true);
    controller->button = buy;
    // Has the same position and size as the button and starts hidden, so the two do not show on
    // top of each other before the controller has set the state.
    GameObject* owned = kit::node(app, item, "Owned", {at, {164, 46}});
    kit::picture(app, owned, "Check", {{-50, 0}, {44, 44}}, art::shopKey("owned"));
    kit::label(app, owned, "Text", {{20, 0}, {110, 40}}, "", 26, {0.15f, 0.6f, 0.2f, 1}, true);
    owned->SetActive(false);
    // This field takes the whole mark, the check picture and its label, not just a text.
    controller->buttonText = owned;
}

GameObject* phrasesPage(engine::App& app, GameObject* pages, GameObject* tooFewCoins) {
    GameObject* page = kit::node(app, pages, "PhrasesPage", {{0, 0}, kFrame});
    // The number of rows follows the table of names, while the spacing is fixed: a seventh pack
    // would be centred at 168 - 786 = -618, on the frame's lower edge.
    for (int k = 0; k < static_cast<int>(StaticStrings::chatNames.size()); ++k) {
        // Six packs fit between the tabs and the frame's lower border, each with a gap.
        const float y = 168 - static_cast<float>(k) * 131;
        // The sixth pack, k = 5, is centred at 168 - 655 = -487 and ends at -550, inside the
        // frame's edge at -620. A step of 131 for a height of 126 leaves 5 between packs.
        GameObject* item = kit::picture(app, page, "Phrases" + std::to_string(k),
                                        {{0, y}, {600, 126}}, art::shopKey("tile"))
                               ->gameObject();
        auto* controller = item->addComponent<ChatShopController>();
        controller->dialog = tooFewCoins;
        kit::picture(app, item, "Badge", {{-246, 0}, {84, 84}}, art::phrasePackKey(k));
        controller->chatName =
            kit::label(app, item, "Name", {{-72, 34}, {240, 40}}, "", 28, kit::kInk, true);
        // The box is 240 wide around x = -72, so the name starts at -192, just right of the badge,
        // which ends at -204.
        controller->chatName->align = engine::TextAlign::Left;
        packBuyButton(app, item, controller, "BuyPhrases" + std::to_string(k), {196, 36});
        // The bubbles sit under the name and the price; a long phrase takes two lines.
        for (int b = 0; b < ChatShopController::kBubbles; ++b) {
            const int column = b % 3;
            const int line = b / 3;
            const engine::Vec2 at{-114 + static_cast<float>(column) * 164,
                                  -10 - static_cast<float>(line) * 36};
            engine::Image* bubble = kit::picture(app, item, "Bubble" + std::to_string(b),
                                                 {at, {160, 38}}, art::uiKey("bubble"));
            kit::label(app, bubble->gameObject(), "Text", {{0, 3}, {152, 30}}, "", 13, kit::kInk);
            controller->bubbles[static_cast<std::size_t>(b)] = bubble->gameObject();
        }
        // Comes last, after the name, price, owned mark and bubbles have been stored in the
        // controller, so that filling in the pack finds all of them.
        controller->fillData(k);
    }
    return page;
}

GameObject* emojiPage(engine::App& app, GameObject* pages, GameObject* tooFewCoins) {
    GameObject* page = kit::node(app, pages, "EmojiPage", {{0, 0}, kFrame});
    for (int i = 0; i < static_cast<int>(StaticStrings::emojisPrices.size()); ++i) {
        // Packs 0 and 1 are centred at 160 and 12: a step of 148 for a height of 140 leaves 8
        // between them.
        const float y = 160 - static_cast<float>(i) * 148;
        GameObject* item = kit::picture(app, page, "Emoji" + std::to_string(i),
                                        {{0, y}, {600, 140}}, art::shopKey("tile"))
                               ->gameObject();
        auto* controller = item->addComponent<EmojiShopController>();
        controller->dialog = tooFewCoins;
        controller->chatName =
            kit::label(app, item, "Name", {{-136, 34}, {280, 40}}, "", 28, kit::kInk, true);
        controller->chatName->align = engine::TextAlign::Left;
        packBuyButton(app, item, controller, "BuyEmoji" + std::to_string(i), {196, 34});
        // The pictures are added in the order of the pack with no sprite yet, so entry k stands
        // for emoji k. A step of 48 leaves 4 between pictures 44 wide.
        for (int k = 0; k < art::kEmojiPerPack; ++k) {
            controller->emojiImages.push_back(
                kit::picture(app, item, "Emoji" + std::to_string(k),
                             {{-262 + static_cast<float>(k) * 48, -30}, {44, 44}}, ""));
        }
        // Called only after the list of pictures is complete, for the same reason as with the
        // phrases.
        controller->fillData(i);
    }
    kit::label(app, page, "Hint", {{0, kHintY}, {600, 40}}, "The first emoji pack is free", 24,
               kMuted);
    return page;
}

// The index counts within the item's own kind. For phrases it goes straight into the table of
// names without a check, so it must be a valid pack number; for emoji, 0 is the free pack and 2
// reads "Emoji pack 2".
std::string ownedCaption(const shop::OwnedItem& item) {
    switch (item.kind) {
    case shop::OwnedItem::Kind::Dice:
        return shop::skinName(shop::SkinKind::Dice, item.index);
    case shop::OwnedItem::Kind::Pawn:
        return shop::skinName(shop::SkinKind::Pawn, item.index);
    case shop::OwnedItem::Kind::Phrases:
        return std::string(StaticStrings::chatNames[static_cast<std::size_t>(item.index)]);
    case shop::OwnedItem::Kind::Emoji:
        return item.index == 0 ? "Free emoji" : "Emoji pack " + std::to_string(item.index);
    }
    // Reached only by a kind that matches no case, which then gets an empty caption.
    return {};
}

std::string ownedPicture(const shop::OwnedItem& item) {
    switch (item.kind) {
    case shop::OwnedItem::Kind::Dice:
        return art::diceIdleKey(item.index);
    case shop::OwnedItem::Kind::Pawn:
        return art::pawnOutlineKey(item.index);
    case shop::OwnedItem::Kind::Phrases:
        return art::phrasePackKey(item.index);
    case shop::OwnedItem::Kind::Emoji:
        // A pack has no picture of its own here, so its first emoji stands for it.
        return art::emojiKey(item.index, 0);
    }
    return {};
}

GameObject* ownedPage(engine::App& app, GameObject* pages) {
    GameObject* page = kit::node(app, pages, "OwnedPage", {{0, 0}, kFrame});
    kit::label(app, page, "Caption", {{0, 215}, {640, 44}}, "YOUR COLLECTION", 30, kit::kInk, true);
    // The rows get a node apart from the caption and the hint, so the list can be redrawn without
    // touching those.
    GameObject* list = kit::node(app, page, "OwnedList", {{0, 0}, kFrame});
    auto* owned = page->addComponent<OwnedItemsList>();
    owned->list = list;
    engine::App* device = &app;
    // The component calls this after the builder has returned, so it captures pointers by value
    // and no reference to a local.
    owned->drawRow = [device, owned](GameObject* parent, const shop::OwnedItem& item, int row) {
        constexpr int kColumns = 5;
        const int column = row % kColumns;
        const int line = row / kColumns;
        // Five tiles a row with a gap between them and to the frame's sides.
        const engine::Vec2 at{-240 + static_cast<float>(column) * 120,
                              120 - static_cast<float>(line) * 136};
        GameObject* tile = kit::picture(*device, parent, "Owned" + std::to_string(row),
                                        {at, {112, 128}}, art::shopKey("tile"))
                               ->gameObject();
        kit::picture(*device, tile, "Picture", {{0, 12}, {76, 76}}, ownedPicture(item));
        kit::label(*device, tile, "Caption", {{0, -44}, {100, 24}}, ownedCaption(item), 14,
                   kit::kInk, true);
        if (item.selected) {
            kit::picture(*device, tile, "InUse", {{0, 0}, {122, 138}}, art::shopKey("selected"));
        }
        const bool skin =
            item.kind == shop::OwnedItem::Kind::Dice || item.kind == shop::OwnedItem::Kind::Pawn;
        // Phrase and emoji packs are only shown, as there is nothing to choose between, and the
        // skin in use needs no click. Only the other skins get a handler.
        if (skin && !item.selected) {
            const shop::SkinKind kind = item.kind == shop::OwnedItem::Kind::Dice
                                            ? shop::SkinKind::Dice
                                            : shop::SkinKind::Pawn;
            // The index is copied out because the item is a reference that may be gone by the time
            // of the click.
            kit::clickable(tile, [device, owned, kind, index = item.index] {
                shop::selectSkin(*device, kind, index);
                // Follows the selection, so that the redrawn rows put the mark on the new skin and
                // make the former one clickable again.
                owned->rebuild();
            });
        }
    };
    kit::label(app, page, "Hint", {{0, kHintY}, {600, 40}}, "Tap a skin to play with it", 24,
               kMuted);
    return page;
}

} // namespace

void ShopWindow::open() const {
    // The draw order stays as the menu set it: the panels the shop shows draw over it.
    window->SetActive(true);
}

ShopWindow buildShopWindow(engine::App& app, GameObject* canvas, GameObject* videoNotAvailable,
                           GameObject* tooFewCoins) {
    ShopWindow shop;
    // Has to be settled before the pages are built, since the skin, phrase and emoji controllers
    // all store this pointer.
    shop.notEnoughCoins = tooFewCoins != nullptr ? tooFewCoins : notEnoughCoinsPanel(app, canvas);
    GameObject* window = kit::windowFrame(app, canvas, "Shop", kFrame, "SHOP");
    shop.window = window;
    closeButton(app, window, {312, 560});

    kit::picture(app, window, "CoinsBack", {{0, 400}, {320, 70}}, art::uiKey("panel_dark"));
    kit::picture(app, window, "CoinsIcon", {{-125, 400}, {54, 54}}, art::iconKey("coin"));
    auto* coins = window->addComponent<ShopCoinsLabel>();
    coins->text = kit::label(app, window, "Coins", {{20, 400}, {240, 56}}, "", 36, kGold, true);

    // Created before the tab buttons, so the tabs draw over the pages.
    GameObject* pages = kit::node(app, window, "Pages", {{0, 0}, kFrame});
    auto* tabs = window->addComponent<TabsShopHandler>();
    tabs->TabColors = window->addComponent<ChangeStoreTabsColor>();
    // The order here is the tab number: it must match tabLooks below, or a tab would open another
    // tab's page. The pages are built from left to right, as in any braced list.
    tabs->Tabs = {skinsPage(app, pages, window, shop.notEnoughCoins, videoNotAvailable),
                  phrasesPage(app, pages, shop.notEnoughCoins),
                  emojiPage(app, pages, shop.notEnoughCoins), ownedPage(app, pages)};
    const std::array<std::pair<const char*, const char*>, 4> tabLooks = {
        {{"SKINS", "tab_skins"},
         {"PHRASES", "tab_phrases"},
         {"EMOJI", "tab_emoji"},
         {"OWNED", "tab_owned"}}};
    for (std::size_t t = 0; t < tabLooks.size(); ++t) {
        const auto& [caption, icon] = tabLooks[t];
        // Four tabs with a margin to the frame's sides.
        const engine::Vec2 at{-225 + static_cast<float>(t) * 150, 300};
        // The tabs sit at -225, -75, 75 and 225. The outer ones end at 296 from the centre, 54
        // short of the frame's side, and a step of 150 leaves 8 between buttons 142 wide.
        engine::Image* back = kit::picture(app, window, std::string("ShopTab") + caption,
                                           {at, {142, 104}}, art::uiKey("button_blue"));
        // Colours and highlighters are added once per round in tab order, so they line up with the
        // pages and with the index passed to InitializeTabs.
        tabs->TabColors->tabs.push_back(back);
        const int index = static_cast<int>(t);
        kit::clickable(back->gameObject(), [tabs, index] { tabs->InitializeTabs(index); });
        // The colour tells the chosen tab; the mark under it says it once more.
        tabs->TabHighlighters.push_back(kit::picture(app, back->gameObject(), "Highlight",
                                                     {{0, -58}, {110, 10}},
                                                     art::uiKey("button_green"))
                                            ->gameObject());
        kit::picture(app, back->gameObject(), "Icon", {{0, 14}, {54, 54}}, art::shopKey(icon));
        kit::label(app, back->gameObject(), "Caption", {{0, -30}, {136, 30}}, caption, 22,
                   kit::kWhite, true);
    }
    // The pop-ups draw over the pages and the tabs.
    for (const char* name :
         {"DiceUnlockPopUp", "DiceUnlockSuccess", "PawnUnlockPopUp", "PawnUnlockSuccess"}) {
        // The result is used without a null check, so each name must match one built by
        // unlockScreens. Each call moves its object to the end, which leaves a kind's success
        // screen above its pop-up.
        window->findChild(name)->SetAsLastSibling();
    }
    // Stays hidden until open is called; the returned struct only carries pointers to the objects,
    // so copying it is cheap.
    window->SetActive(false);
    return shop;
}

} // namespace scenes
