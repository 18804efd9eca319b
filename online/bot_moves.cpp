/*
 * Writes and reads the text form of the computer players' dice and delays. Generation draws all
 * the dice first, then all the delays. Parsing gathers both lists in local vectors and moves them
 * into GameManager only after every value has passed, so a refused text changes nothing there.
 */
#include "online/bot_moves.h"

#include "core/game_manager.h"
#include "core/text_fields.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace {

constexpr int kBotMoveCount = 100;

} // namespace

std::string generateBotMoves(engine::Random& random, float playerTime) {
    // A 20-second turn gives bounds of 2 and 2.5 seconds. A 10-second turn gives 1.5 and 1.25,
    // where the floor of 1.5 puts the larger bound first.
    const float low = std::max(playerTime / 10.f, 1.5f);
    const float high = playerTime * 0.125f;
    std::string dice;
    std::string delays;
    for (int i = 0; i < kBotMoveCount; ++i) {
        if (i > 0) {
            dice += ',';
        }
        // The upper end is exclusive, so this draws 1 to 6.
        dice += std::to_string(random.range(1, 7));
    }
    for (int i = 0; i < kBotMoveCount; ++i) {
        if (i > 0) {
            delays += ',';
        }
        // Either bound may be the larger; a dot as separator whatever the locale.
        const float delay = low + (high - low) * random.value();
        char buffer[32];
        // to_chars writes the shortest text that reads back as the same float, which fits in 32
        // bytes.
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, delay);
        delays.append(buffer, ec == std::errc{} ? end : buffer);
    }
    return dice + ";" + delays;
}

bool extractBotMoves(std::string_view data) {
    const auto halves = text_fields::split(data, ';');
    if (halves.size() != 2) {
        engine::logWarning("bot move list without its two parts ignored");
        return false;
    }
    std::vector<int> dice;
    std::vector<float> delays;
    for (std::string_view part : text_fields::split(halves[0], ',')) {
        const std::optional<int> value = text_fields::toInt(part);
        if (!value || *value < 1 || *value > 6) {
            engine::logWarning("bot move list with a bad dice value ignored");
            return false;
        }
        dice.push_back(*value);
    }
    for (std::string_view part : text_fields::split(halves[1], ',')) {
        const std::optional<float> value = text_fields::toFloat(part);
        // The negated comparison also refuses NaN, for which every ordered comparison is false; a
        // plain "< 0" would let it through.
        if (!value || !(*value >= 0) || *value > 3600) {
            engine::logWarning("bot move list with a bad delay ignored");
            return false;
        }
        delays.push_back(*value);
    }
    if (dice.empty() || delays.empty()) {
        engine::logWarning("empty bot move list ignored");
        return false;
    }
    GameManager& gm = GameManager::Instance();
    gm.botDiceValues = std::move(dice);
    gm.botDelays = std::move(delays);
    return true;
}
