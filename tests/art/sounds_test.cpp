/*
 * Synthesizes the sounds in the catalogue and checks their raw 16-bit samples, with no playback.
 * The key list is compared with the named constants first; then each listed sound is measured for
 * length, peak, end levels and mean. The step sounds are also compared with each other.
 */
#include "art/art.h"
#include "art/sound_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

namespace {

TEST(Sounds, EveryNamedSoundExists) {
    const std::set<std::string> expected = {
        std::string(art::sound::kDiceRoll),     std::string(art::sound::kStep1),
        std::string(art::sound::kStep2),        std::string(art::sound::kStep3),
        std::string(art::sound::kStep4),        std::string(art::sound::kCapture),
        std::string(art::sound::kHome),         std::string(art::sound::kWin),
        std::string(art::sound::kTurnOther),    std::string(art::sound::kTurnMine),
        std::string(art::sound::kClockTick),    std::string(art::sound::kClick),
        std::string(art::sound::kPlayerJoined), std::string(art::sound::kPlayerLeft),
        std::string(art::sound::kMessage),      std::string(art::sound::kBeep)};
    const auto keys = art::soundKeys();
    // Comparing sets makes the order irrelevant and fails for a missing name as well as for an
    // extra one. A new sound therefore has to be added to the list above.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), expected);
    EXPECT_TRUE(art::synthesizeSound("no_such_sound").samples.empty());
}

TEST(Sounds, ShortAudibleUnclippedAndSilentAtBothEnds) {
    for (const std::string& key : art::soundKeys()) {
        const art::Sound sound = art::synthesizeSound(key);
        ASSERT_EQ(sound.sampleRate, 44100) << key;
        const double seconds = static_cast<double>(sound.samples.size()) / sound.sampleRate;
        EXPECT_GE(seconds, 0.03) << key;
        EXPECT_LE(seconds, 2.5) << key;
        int peak = 0;
        // 2.5 seconds at 44100 Hz is 110250 samples, whose sum could pass the 32-bit range.
        long long sum = 0;
        for (int16_t s : sound.samples) {
            peak = std::max(peak, std::abs(static_cast<int>(s)));
            sum += s;
        }
        // Full scale is 32767, so a peak must stay a little below it; the lower limit is about a
        // quarter of full scale.
        EXPECT_LT(peak, 30000) << key << " clips";
        EXPECT_GT(peak, 8000) << key << " is too quiet";
        // Starting or stopping at a high level would click.
        EXPECT_LT(std::abs(sound.samples.front()), 300) << key;
        EXPECT_LT(std::abs(sound.samples.back()), 300) << key;
        // No lasting offset: the mean stays near zero.
        EXPECT_LT(std::abs(static_cast<double>(sum) / sound.samples.size()), 500) << key;
    }
}

TEST(Sounds, StepTicksDifferSoACycledWalkIsHeard) {
    for (size_t i = 0; i < art::sound::kSteps.size(); ++i) {
        for (size_t j = i + 1; j < art::sound::kSteps.size(); ++j) {
            // Compares the whole sample vectors, so a single different sample is enough to pass.
            EXPECT_NE(art::synthesizeSound(art::sound::kSteps[i]).samples,
                      art::synthesizeSound(art::sound::kSteps[j]).samples)
                << art::sound::kSteps[i] << " vs " << art::sound::kSteps[j];
        }
    }
}

} // namespace
