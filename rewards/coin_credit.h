#pragma once
// Gems won by rewards, paid into the device, and the texts that announce a prize. Coins go
// through MyPlayerData::addCoinsRequest.

#include <functional>
#include <string>

namespace engine {
class App;
}

namespace rewards {

/// Adds `count` gems to the device's gem balance and refreshes the menu's gem label.
void addGems(engine::App& app, int count);

/// Wraps `grant` so that it runs at most once however often the result is called: an advert
/// that reports its reward twice, or a second click, pays once.
std::function<void()> once(std::function<void()> grant);

/// "+{amount} Coins" / "+{amount} Gems".
std::string coinsText(int amount);
std::string gemsText(int amount);

} // namespace rewards
