/*
 * Gives a seat its profile in one of two ways, chosen once in the constructor by whether the id
 * contains the bot marker. A bot's numbers are drawn on the spot, while any other id starts a
 * backend read and `data` stays empty until the answer arrives. Readers of the profile must cope
 * with that empty state.
 */
#include "core/player_object.h"

#include "platform/engine/app.h"

PlayerObject::PlayerObject(std::string name, std::string id, engine::Sprite avatar, int SpriteIndex,
                           int diceSpriteIndex, int subscriptionStatus)
    : name(std::move(name)), avatar(std::move(avatar)), id(std::move(id)),
      PawnSpriteIndex(SpriteIndex), DiceSpriteIndex(diceSpriteIndex),
      SubscriptionStatus(subscriptionStatus) {
    // Uses the member, because the parameter `id` has already been moved from.
    isBot = isBotId(this->id);
    if (isBot) {
        makeBotProfile();
    } else {
        requestProfile();
    }
}

void PlayerObject::makeBotProfile() {
    engine::Random& random = engine::App::current().random();
    // Drawn in this order so every device that seeds alike makes the same profile.
    const int gamesPlayed = random.range(500, 1000);
    const int twoPlayerWins = random.range(1, 250);
    const int fourPlayerWins = random.range(1, 250);
    // Drawn in hundreds: 12345 becomes 1234500.
    const int totalEarnings = random.range(10000, 50000) * 100;
    const int coins = random.range(1, 10000) * 100;
    MyPlayerData::Map values;
    values.emplace(MyPlayerData::GamesPlayedKey, std::to_string(gamesPlayed));
    values.emplace(MyPlayerData::TwoPlayerWinsKey, std::to_string(twoPlayerWins));
    values.emplace(MyPlayerData::FourPlayerWinsKey, std::to_string(fourPlayerWins));
    values.emplace(MyPlayerData::TotalEarningsKey, std::to_string(totalEarnings));
    values.emplace(MyPlayerData::CoinsKey, std::to_string(coins));
    data = MyPlayerData(std::move(values));
}

void PlayerObject::requestProfile() {
    auto* backend = engine::App::current().service<net::BackendClient>();
    if (backend == nullptr) {
        engine::logWarning("Get user data error: no backend");
        return;
    }
    // The callback writes through `this`, so the handle is kept as a member; a failed read leaves
    // `data` as it was.
    profileRequest_ = backend->getUserData(
        id, [this](net::UserData values) { data = MyPlayerData(std::move(values)); },
        [](const std::string& message) { engine::logWarning("Get user data error: " + message); });
}
