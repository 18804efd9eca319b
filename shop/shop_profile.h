#pragma once
// The shop's writes to the account's profile and to the device: coins, bought packs and the
// chosen skins. Profile writes go out without waiting for the answer.

#include "shop/shop_rules.h"

namespace engine {
class App;
}

namespace shop {

/// Takes `price` coins off the balance.
void payCoins(int price);
/// Records phrase pack `pack` as bought by the account.
void recordChatPack(int pack);
/// Records emoji list item `item` (pack item + 1) as bought by the account.
void recordEmojiItem(int item);

/// Unlocks skin `index` on this device.
void unlockSkin(engine::App& app, SkinKind kind, int index);

/// Makes skin `index` the one used in matches: the profile (which other players read) and the
/// device (from which the menu sends it again at each start) both take it.
void selectSkin(engine::App& app, SkinKind kind, int index);

/// The menu's start-up push: sends the skins selected on this device to the profile, the pawn
/// skin first. A kind this device never chose is not sent, so the profile keeps its own.
void SendLocallySelectedSkins(engine::App& app);

} // namespace shop
