/*
 * Works out names, coin labels and ownership from what is stored. Skins are looked up in the
 * device's settings, emoji and phrase packs in the account's lists, and ownedItems() runs these
 * checks over the whole range to build the page. Asking changes nothing, except that ownsSkin()
 * writes the key of skin 0 when it is absent.
 */
#include "shop/shop_rules.h"

#include "art/sprite_keys.h"
#include "core/static_strings.h"
#include "menu/prefs_keys.h"
#include "platform/engine/settings.h"

namespace shop {

namespace {

const prefs::IntKey& boughtPrefix(SkinKind kind) {
    return kind == SkinKind::Dice ? prefs::kBoughtDice : prefs::kBoughtPuck;
}

} // namespace

int skinCount(SkinKind kind) {
    return kind == SkinKind::Dice ? art::kDiceSkinCount : art::kPawnSkinCount;
}

std::string skinName(SkinKind kind, int index) {
    static constexpr std::string_view dice[] = {"Classic", "Ruby", "Sapphire",
                                                "Onyx",    "Gold", "Amethyst"};
    static constexpr std::string_view pawns[] = {"Classic", "Star",    "Crown",
                                                 "Gem",     "Stripes", "Heart"};
    const auto& names = kind == SkinKind::Dice ? dice : pawns;
    // An index outside the six names, negative or too large, reads as "Classic" instead of running
    // off the array.
    const std::string_view name =
        index >= 0 && index < static_cast<int>(std::size(names)) ? names[index] : "Classic";
    return std::string(name);
}

std::string skinTitle(SkinKind kind, int index) {
    return skinName(kind, index) + (kind == SkinKind::Dice ? " dice" : " pawn");
}

std::string coinsLabel(int coins) {
    // Widened before the sign is dropped, because the lowest int has no positive counterpart in
    // int.
    const std::string digits =
        std::to_string(coins < 0 ? -static_cast<long long>(coins) : static_cast<long long>(coins));
    std::string label = coins < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A space goes in wherever the digits left make whole groups of three: 1234567 gets one
        // with 6 and with 3 digits left, giving "1 234 567". The i > 0 test keeps 123456 from
        // starting with a space.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            label += ' ';
        }
        label += digits[i];
    }
    return label;
}

bool ownsSkin(engine::Settings& settings, SkinKind kind, int index) {
    const std::string_view prefix = boughtPrefix(kind).key;
    const std::string first = prefs::indexedKey(prefix, 0);
    if (!settings.hasKey(first)) {
        settings.setInt(first, 1);
    }
    return settings.getInt(prefs::indexedKey(prefix, index), 0) == 1;
}

int storedSkin(const engine::Settings& settings, SkinKind kind) {
    return prefs::read(settings, kind == SkinKind::Dice ? prefs::kDiceIndex : prefs::kPuckIndex);
}

bool ownsEmojiPack(const MyPlayerData& profile, int pack) {
    if (pack == 0) {
        return true;
    }
    const std::string list = profile.GetEmoji();
    // The text "error" can come in place of a list, and then counts as owning no paid pack.
    return list != "error" && MyPlayerData::ownsItem(list, pack - 1);
}

bool ownsChatPack(const MyPlayerData& profile, int pack) {
    return MyPlayerData::ownsItem(profile.GetChats(), pack);
}

std::vector<OwnedItem> ownedItems(engine::Settings& settings, const MyPlayerData& profile) {
    std::vector<OwnedItem> items;
    const std::pair<SkinKind, OwnedItem::Kind> skins[] = {{SkinKind::Dice, OwnedItem::Kind::Dice},
                                                          {SkinKind::Pawn, OwnedItem::Kind::Pawn}};
    for (const auto& [kind, owned] : skins) {
        // The mark follows the profile's choice, while ownership comes from the device.
        const int selected =
            kind == SkinKind::Dice ? profile.GetDiceIndexKey() : profile.GetPuckIndexKey();
        for (int i = 0; i < skinCount(kind); ++i) {
            if (ownsSkin(settings, kind, i)) {
                items.push_back({owned, i, i == selected});
            }
        }
    }
    for (int k = 0; k < static_cast<int>(StaticStrings::chatNames.size()); ++k) {
        if (ownsChatPack(profile, k)) {
            items.push_back({OwnedItem::Kind::Phrases, k, false});
        }
    }
    // The bound is inclusive because free pack 0 has no price: with 4 prices the packs run from 0
    // to 4.
    for (int p = 0; p <= static_cast<int>(StaticStrings::emojisPrices.size()); ++p) {
        if (ownsEmojiPack(profile, p)) {
            items.push_back({OwnedItem::Kind::Emoji, p, false});
        }
    }
    return items;
}

} // namespace shop
