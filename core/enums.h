#pragma once
// The rule variants, kinds of table and event codes, with the numbers devices exchange.

#include <cstdint>

/// Rule variant of a match.
enum class MyGameMode : std::int32_t { Classic = 0, Master = 1, Quick = 2 };

/// Kind of table.
enum class MyGameType : std::int32_t { TwoPlayer = 0, FourPlayer = 1, Private = 2 };

/// Board events.
enum class EnumGame : std::uint8_t { DiceRoll = 50, PawnMove = 51, PawnRemove = 52 };

/// Match and room events.
enum class EnumPhoton : std::uint8_t {
    BeginPrivateGame = 171,
    NextPlayerTurn = 172,
    StartWithBots = 173,
    StartGame = 174,
    SendChatMessage = 175,
    SendChatEmojiMessage = 176,
    AddFriend = 177,
    FinishedGame = 178,
    ReadyToPlay = 179,
    SendCustomChatMessage = 180,
};
