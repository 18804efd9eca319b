/*
 * Carries the shop's purchases and skin choices out to the account and the device. Skins and packs
 * go through the PlayFabManager when the game has one, and otherwise straight to the profile as a
 * key and its new text. Unlocks are stored on the device alone; a selection goes to both, and
 * SendLocallySelectedSkins() sends the device's copy again.
 */
#include "shop/shop_profile.h"

#include "core/game_manager.h"
#include "menu/prefs_keys.h"
#include "online/play_fab_manager.h"
#include "platform/engine/app.h"

namespace shop {

namespace {

PlayFabManager* backendManager() {
    return GameManager::Instance().playfabManager.get();
}

/// Sends the selected skin to the profile. The local copy takes the key even when it was read
/// before the key existed, so this device's next match shows the skin just chosen.
void sendSkin(SkinKind kind, int index) {
    MyPlayerData& profile = GameManager::Instance().myPlayerData;
    const std::string_view key =
        kind == SkinKind::Dice ? MyPlayerData::DiceIndexKey : MyPlayerData::PuckIndexKey;
    // try_emplace adds a missing key only; an entry already there keeps its value at this step.
    if (profile.data) {
        profile.data->try_emplace(std::string(key), std::to_string(index));
    }
    if (PlayFabManager* manager = backendManager()) {
        if (kind == SkinKind::Dice) {
            manager->ChangeDiceIndexRequest(index);
        } else {
            manager->ChangePuckIndexRequest(index);
        }
        return;
    }
    profile.UpdateUserData({{std::string(key), std::to_string(index)}});
}

} // namespace

void payCoins(int price) {
    // The balance moves by a signed amount, so a price of 7500 is sent as -7500. Nothing here
    // compares it with the balance; the buy methods do that first.
    GameManager::Instance().myPlayerData.addCoinsRequest(-price);
}

void recordChatPack(int pack) {
    if (PlayFabManager* manager = backendManager()) {
        manager->updateBoughtChats(pack);
        return;
    }
    MyPlayerData& profile = GameManager::Instance().myPlayerData;
    // The value sent is the whole list, so the new pack is joined to the ones GetChats() returns.
    profile.UpdateUserData(
        {{std::string(MyPlayerData::ChatsKey), MyPlayerData::withItem(profile.GetChats(), pack)}});
}

void recordEmojiItem(int item) {
    if (PlayFabManager* manager = backendManager()) {
        manager->UpdateBoughtEmojis(item);
        return;
    }
    MyPlayerData& profile = GameManager::Instance().myPlayerData;
    profile.UpdateUserData(
        {{std::string(MyPlayerData::EmojiKey), MyPlayerData::withItem(profile.GetEmoji(), item)}});
}

void unlockSkin(engine::App& app, SkinKind kind, int index) {
    // Each skin has its own setting, prefix plus index, and the value 1 is what ownsSkin() tests
    // for.
    const prefs::IntKey& prefix = kind == SkinKind::Dice ? prefs::kBoughtDice : prefs::kBoughtPuck;
    app.settings().setInt(prefs::indexedKey(prefix.key, index), 1);
}

void selectSkin(engine::App& app, SkinKind kind, int index) {
    sendSkin(kind, index);
    prefs::write(app.settings(), kind == SkinKind::Dice ? prefs::kDiceIndex : prefs::kPuckIndex,
                 index);
}

void SendLocallySelectedSkins(engine::App& app) {
    const engine::Settings& settings = app.settings();
    for (SkinKind kind : {SkinKind::Pawn, SkinKind::Dice}) {
        const prefs::IntKey& key = kind == SkinKind::Dice ? prefs::kDiceIndex : prefs::kPuckIndex;
        if (settings.hasKey(key.key)) {
            sendSkin(kind, prefs::read(settings, key));
        }
    }
}

} // namespace shop
