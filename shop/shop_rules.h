#pragma once
// What the shop sells, what it costs and what a player owns: plain rules over the stored
// settings and the profile, shared by the shop's pages and its tests.

#include "core/my_player_data.h"

#include <string>
#include <vector>

namespace engine {
class Settings;
}

namespace shop {

/// Coins a dice or pawn skin costs; one watched video unlocks it too.
inline constexpr int kSkinPrice = 7500;

/// The two kinds of skin, each with its own page and stored keys.
enum class SkinKind { Dice, Pawn };

/// Number of skins of a kind on sale (skin 0 is everybody's).
int skinCount(SkinKind kind);

/// The name of a skin ("Ruby", "Star").
std::string skinName(SkinKind kind, int index);
/// The name with its kind ("Ruby dice", "Star pawn").
std::string skinTitle(SkinKind kind, int index);

/// A coin amount in groups of three digits separated by one space: 1500 reads "1 500".
std::string coinsLabel(int coins);

/// True when skin `index` is unlocked on this device; skin 0 always is (and its key is created
/// on the first ask, as the pages expect).
bool ownsSkin(engine::Settings& settings, SkinKind kind, int index);
/// The selected skin as the device stores it.
int storedSkin(const engine::Settings& settings, SkinKind kind);

/// The emoji pack sold by list item `item` (pack 0 is free and never on the list).
constexpr int emojiPackOfItem(int item) {
    return item + 1;
}
/// True when the account owns emoji pack `pack`: pack 0 always, pack p when the bought-emoji
/// list holds p - 1.
bool ownsEmojiPack(const MyPlayerData& profile, int pack);
/// True when the account owns phrase pack `pack`.
bool ownsChatPack(const MyPlayerData& profile, int pack);

/// One line of the "Owned" page.
struct OwnedItem {
    enum class Kind { Dice, Pawn, Phrases, Emoji };
    Kind kind = Kind::Dice;
    /// Skin index, phrase pack number or emoji pack number.
    int index = 0;
    /// In use in matches (skins only).
    bool selected = false;
    bool operator==(const OwnedItem&) const = default;
};

/// Everything the player owns, in page order: dice skins, pawn skins, phrase packs, emoji
/// packs. The free skin 0 and emoji pack 0 are listed too: they are the player's as well.
std::vector<OwnedItem> ownedItems(engine::Settings& settings, const MyPlayerData& profile);

} // namespace shop
