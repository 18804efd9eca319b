#pragma once
// Coins and gems won by rewards, paid into the profile and the device.

#include <functional>
#include <string>

namespace engine {
class App;
}

namespace rewards {

/// Adds `count` coins to the local player's profile: "Coins" = balance + count, one profile
/// write sent without waiting for the answer.
void addCoinsRequest(int count);
/// Adds `count` gems to the device's gem balance and refreshes the menu's gem label.
void addGems(engine::App& app, int count);

/// Wraps `grant` so that it runs at most once however often the result is called: an advert
/// that reports its reward twice, or a second click, pays once.
std::function<void()> once(std::function<void()> grant);

/// "+{amount} Coins" / "+{amount} Gems".
std::string coinsText(int amount);
std::string gemsText(int amount);

} // namespace rewards
