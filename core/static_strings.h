#pragma once
// The game's fixed configuration: service identifiers, coin amounts, the stake table, connection
// time-outs, message texts, the keys of the on/off settings and the chat catalogue.

#include <array>
#include <optional>
#include <string>
#include <string_view>

/// Read-only configuration. Constants are compile-time; the deployment identifiers are read
/// once, on first use, and never change afterwards.
class StaticStrings {
public:
    StaticStrings() = delete;

    // Outside-service identifiers, from the deployment (see core/deployment_ids.h).
    /// Reverse-domain package identifier of 22 characters.
    static const std::string& AndroidPackageName();
    /// Backend title: 5 upper-case hexadecimal characters.
    static const std::string& PlayFabTitleID();
    /// Application id of the rooms service (a GUID).
    static const std::string& PhotonAppID();
    /// Application id of the chat/presence service (a GUID).
    static const std::string& PhotonChatID();
    /// The store's app-details page of this game, appended to shared texts.
    static const std::string& StoreLink();
    static constexpr std::string_view StoreLinkPrefix =
        "https://play.google.com/store/apps/details?id=";
    /// The store's page of the studio's other games ("more games").
    static const std::string& MoreGamesLink();

    // Coin amounts
    static constexpr int initCoinsCountGuest = 5000;
    static constexpr int initCoinsCountFacebook = 20000;
    static constexpr int CoinsForLinkToFacebook = 15000;
    static constexpr int rewardCoinsForFriendInvite = 250;
    static constexpr int rewardCoinsForShareViaFacebook = 50;

    // Time values, seconds
    static constexpr float WaitTimeUntilStartWithBots = 5.0f;
    static constexpr float photonDisconnectTimeout = 0.2f;
    static constexpr float photonDisconnectTimeoutLong = 300.0f;

    // Flags
    static constexpr bool isFourPlayerModeEnabled = true;
    static constexpr bool hideCoinsTabInShop = false;

    // Message texts
    static constexpr std::string_view facebookShareLinkTitle =
        "I'm playing Marbolt!. Available on Android and iOS.";
    static constexpr std::string_view ShareScreenShotText =
        "I finished game in Marbolt. It's my score :-) Join me and download Marbolt:";
    static constexpr std::string_view SharePrivateLinkMessage =
        "Join me in Marbolt. My PRIVATE ROOM CODE is:";
    static constexpr std::string_view SharePrivateLinkMessage2 = "Download Marbolt from:";
    static constexpr std::string_view facebookInviteMessage = "Come play this great game!";

    // Keys of the on/off settings (each stores 1 when the feature is switched off)
    static constexpr std::string_view SoundsKey = "EnableSounds";
    static constexpr std::string_view VibrationsKey = "EnableVibrations";
    static constexpr std::string_view NotificationsKey = "EnableNotifications";
    static constexpr std::string_view FriendsRequestesKey = "EnableFriendsRequestes";
    static constexpr std::string_view PrivateRoomKey = "EnablePrivateRoomRequestes";

    // Stake table: the stake of each table and the label shown for it
    static constexpr std::array<int, 8> bidValues = {200,   500,    2500,   10000,
                                                     50000, 100000, 250000, 500000};
    static constexpr std::array<std::string_view, 8> bidValuesStrings = {
        "400", "1000", "5k", "20k", "100k", "200k", "500k", "1M"};

    // Chat catalogue: phrases travel as their text, so these must match on every device. A
    // phrase is one ";"-separated field of its event and so never holds a ";" (the wink reads
    // ":D" for that reason).
    static constexpr std::array<std::string_view, 18> chatMessages = {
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
    static constexpr std::array<std::string_view, 6> chatNames = {
        "Motivate", "Emoticons", "Cheers", "Gags", "Laughing", "Talking"};
    static constexpr std::array<int, 6> chatPrices = {1000, 5000, 10000, 50000, 100000, 250000};
    static constexpr std::array<std::array<std::string_view, 6>, 6> chatMessagesExtended = {{
        {"Never give up", "You can do it", "I know you have it in you!", "You play like a pro!",
         "You can win now!", "You're great!"},
        {":)", ":(", ":o", ":D", ":P", ":|"},
        {"Keep it going", "Go opponents!", "Fabulastic", "You're awesome", "Best shot ever",
         "That was amazing"},
        {"OMG", "LOL", "ROFL", "O'RLY?!", "CYA", "YOLO"},
        {"Hahaha!!!", "Ho ho ho!!!", "Mwhahahaa", "Jejeje", "Booooo!", "Muuuuuuuhhh!"},
        {"Yes", "No", "I don't know", "Maybe", "Definitely", "Of course"},
    }};
    /// Price of emoji packs 1 to 5; pack 0 is free and has no entry.
    static constexpr std::array<int, 5> emojisPrices = {1000, 5000, 10000, 50000, 100000};
};

/// The stake index after raising it once; the last table stays the last.
constexpr int raisedStakeIndex(int index) {
    const int last = static_cast<int>(StaticStrings::bidValues.size()) - 1;
    return index < last ? index + 1 : last;
}

/// The stake index after lowering it once; the first table stays the first.
constexpr int loweredStakeIndex(int index) {
    return index > 0 ? index - 1 : 0;
}

/// Coin price of emoji pack `pack`: 0 for the free pack 0, none for a pack that does not exist.
constexpr std::optional<int> emojiPackPrice(int pack) {
    if (pack == 0) {
        return 0;
    }
    if (pack < 0 || pack > static_cast<int>(StaticStrings::emojisPrices.size())) {
        return std::nullopt;
    }
    return StaticStrings::emojisPrices[static_cast<std::size_t>(pack - 1)];
}
