#pragma once
// The device's random generator: seedable, with ranges defined here (not by the standard
// library's distributions) so that a seed gives the same draws on every platform.

#include <cstdint>

namespace engine {

/// Uniform random numbers from a 64-bit xoshiro256** generator.
class Random {
public:
    explicit Random(std::uint64_t seed = 0x5eed) { reseed(seed); }

    void reseed(std::uint64_t seed);
    std::uint64_t next();
    /// An integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int range(int minInclusive, int maxExclusive);
    /// A float in [minInclusive, maxInclusive].
    float range(float minInclusive, float maxInclusive);
    /// A float in [0, 1].
    float value();

private:
    std::uint64_t s_[4] = {};
};

} // namespace engine
