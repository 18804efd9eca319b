#pragma once
// Builders of sprite keys, so game code never spells them. Every key built from arguments in
// the documented ranges names a picture of the catalogue.

#include <string>
#include <string_view>

namespace art {

inline constexpr int kTableCount = 8;    // board looks, one per table
inline constexpr int kPawnSkinCount = 6; // classic, star, crown, gem, stripes, heart
inline constexpr int kDiceSkinCount = 6;
inline constexpr int kDiceFaceSetCount = 6; // sets 1..5 for skins 0..4, set 6 for skin 5
inline constexpr int kDiceRollFrames = 8;
inline constexpr int kAvatarCount = 16;
inline constexpr int kEmojiPackCount = 6;
inline constexpr int kEmojiPerPack = 12;

/// Player colour names used in pawn keys, by colour index.
inline constexpr std::string_view kPawnColours[4] = {"red", "blue", "yellow", "green"};

/// "board/<table>": the whole board square of table 0..7.
inline std::string boardKey(int table) {
    return "board/" + std::to_string(table);
}

/// "board/decor/<table>": frame ornaments of a table, transparent in the middle.
inline std::string boardDecorKey(int table) {
    return "board/decor/" + std::to_string(table);
}

/// "pawn/<colour>/<skin>" or "pawn/<colour>/<skin>/pair"; colour is one of kPawnColours.
inline std::string pawnKey(std::string_view colour, int skin, bool pair) {
    std::string key = "pawn/" + std::string(colour) + "/" + std::to_string(skin);
    return pair ? key + "/pair" : key;
}

/// "pawn/outline/<skin>": the neutral look of a pawn skin for panels and the shop.
inline std::string pawnOutlineKey(int skin) {
    return "pawn/outline/" + std::to_string(skin);
}

/// "pawn/highlight": the glowing ring under a pawn that may move.
inline std::string pawnHighlightKey() {
    return "pawn/highlight";
}

/// The face set (1..6) a dice skin (0..5) ends its roll on.
constexpr int diceFaceSetOfSkin(int skin) {
    return skin + 1;
}

/// "dice/face/<set>/<face>": face 1..6 of face set 1..6.
inline std::string diceFaceKey(int set, int face) {
    return "dice/face/" + std::to_string(set) + "/" + std::to_string(face);
}

/// "dice/idle/<skin>": the dice of a skin at rest, before the first roll.
inline std::string diceIdleKey(int skin) {
    return "dice/idle/" + std::to_string(skin);
}

/// "dice/roll/<skin>/<frame>": frame 0..kDiceRollFrames-1 of the tumbling animation.
inline std::string diceRollFrameKey(int skin, int frame) {
    return "dice/roll/" + std::to_string(skin) + "/" + std::to_string(frame);
}

/// "avatar/<i>": avatar 0..kAvatarCount-1.
inline std::string avatarKey(int index) {
    return "avatar/" + std::to_string(index);
}

/// "emoji/<pack>/<i>": emoji i of pack 0..kEmojiPackCount-1.
inline std::string emojiKey(int pack, int index) {
    return "emoji/" + std::to_string(pack) + "/" + std::to_string(index);
}

/// "icon/<name>", e.g. iconKey("crown").
inline std::string iconKey(std::string_view name) {
    return "icon/" + std::string(name);
}

/// Sectors of the fortune wheel picture.
inline constexpr int kWheelSectors = 8;

/// "reward/<name>", a name of kRewardNames.
inline std::string rewardKey(std::string_view name) {
    return "reward/" + std::string(name);
}

/// "ui/<name>", e.g. uiKey("panel").
inline std::string uiKey(std::string_view name) {
    return "ui/" + std::string(name);
}

/// Phrase packs on sale in the shop, each with its own badge.
inline constexpr int kPhrasePackCount = 6;

/// "shop/<name>", a name of kShopNames.
inline std::string shopKey(std::string_view name) {
    return "shop/" + std::string(name);
}

/// "shop/phrases/<pack>": the badge of phrase pack 0..kPhrasePackCount-1.
inline std::string phrasePackKey(int pack) {
    return "shop/phrases/" + std::to_string(pack);
}

/// Every shop picture name of the catalogue (shopKey).
inline constexpr std::string_view kShopNames[] = {
    "tab_skins", "tab_phrases", "tab_emoji", "tab_owned", "owned", "video", "selected", "tile"};

/// Every icon name of the catalogue.
inline constexpr std::string_view kIconNames[] = {
    "crown", "lock",  "vip",  "place1", "place2",  "place3", "place4",   "chat",
    "close", "share", "mute", "unmute", "arrow",   "left",   "tip",      "coin",
    "gem",   "back",  "star", "mic",    "speaker", "friend", "settings", "logo"};

/// Every UI piece name of the catalogue.
inline constexpr std::string_view kUiNames[] = {
    "panel",  "panel_dark",  "button_green", "button_blue",     "button_red",      "button_grey",
    "window", "bubble",      "clock_ring",   "dice_background", "avatar_frame",    "badge",
    "toast",  "input_field", "splash",       "menu_background", "table_background"};

/// Names of the reward pictures (rewardKey).
inline constexpr std::string_view kRewardNames[] = {"wheel",       "pointer",   "card_back",
                                                    "card_front",  "card_glow", "rays",
                                                    "gift_closed", "gift_open", "sparkle"};

} // namespace art
