// Game sounds, synthesised: bell-like notes, wooden knocks and filtered noise, mixed in floats,
// then normalised below full scale and faded at both ends so nothing clips or clicks.

#include "art/art.h"
#include "art/sound_keys.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <numbers>

namespace art {

namespace {

// Builds each game sound from scratch as 16-bit mono samples. synthesizeSound looks the key up in
// recipes() and runs the recipe found there; a recipe creates a Mix of fixed length, adds notes,
// sweeps and knocks to it, and returns finish(). Layers are summed in the Mix buffer, so the order
// of notes and sweeps hardly matters, but knocks draw on one shared noise sequence. Each Mix
// starts from the same seed, so a key gives the same sound on every call. Nothing is cached: each
// call does the whole synthesis again.
constexpr int kRate = 44100;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kPeak = 0.72; // of full scale: loud enough, with headroom

/// A mono float buffer being mixed.
class Mix {
public:
    // The length is fixed here, 0.75 s being 33075 samples, and whatever a layer plays past it is
    // cut off.
    explicit Mix(double seconds) : samples_(static_cast<size_t>(seconds * kRate), 0.0) {}

    /// A note with harmonic partials and an exponential decay (a soft bell or marimba).
    void note(double start, double freq, double length, double amp,
              std::initializer_list<double> partials = {1.0, 0.35, 0.12}, double decay = 6) {
        // Partial number h sounds at h times freq, so a 0.0 in the list skips a harmonic: {1.0,
        // 0.0, 0.25} is the first and third. The decay is relative to length, so the default 6
        // ends near 0.25 % of the start level.
        forRange(start, length, [&](double t, double& out) {
            const double env = attack(t, 0.004) * std::exp(-decay * t / length);
            double v = 0;
            int h = 1;
            for (double p : partials) {
                v += p * std::sin(kTwoPi * freq * h * t);
                ++h;
            }
            out += amp * env * v;
        });
    }

    /// A sine whose pitch glides from f0 to f1, with a decaying envelope.
    void sweep(double start, double f0, double f1, double length, double amp, double decay = 3) {
        // The phase is summed sample by sample because the frequency keeps changing. It relies on
        // forRange visiting the samples in order.
        double phase = 0;
        forRange(start, length, [&](double t, double& out) {
            // Glides by equal ratios, as pitch is heard: halfway from 900 to 140 Hz it is at about
            // 355, not 520. Neither frequency may be zero.
            const double f = f0 * std::pow(f1 / f0, t / length);
            phase += kTwoPi * f / kRate;
            out += amp * attack(t, 0.003) * std::exp(-decay * t / length) * std::sin(phase);
        });
    }

    /// A short knock of noise through a resonant band-pass around freq.
    void knock(double start, double freq, double length, double amp) {
        // Two-pole resonator driven by decaying noise.
        const double r = std::exp(-std::numbers::pi * freq * 0.25 / kRate);
        // The pole radius r stays below 1 for any positive freq, so the ringing dies away. At 1800
        // Hz r is about 0.968 and c about 1.87.
        const double c = 2 * r * std::cos(kTwoPi * freq / kRate);
        double y1 = 0;
        double y2 = 0;
        forRange(start, length, [&](double t, double& out) {
            const double x = noise() * std::exp(-t / (length * 0.18));
            const double y = x + c * y1 - r * r * y2;
            // The older output must be saved before y1 is overwritten, or both would hold the
            // newest value.
            y2 = y1;
            y1 = y;
            // The resonator rings much louder than the noise that drives it; the factor brings
            // knocks down towards the level of notes.
            out += amp * y * 0.05;
        });
    }

    /// Normalises to the peak level and fades both ends. A drive above 1 rounds off the peaks
    /// (soft saturation), so short knocks sound as loud as sustained notes.
    Sound finish(double drive = 1.0) {
        double peak = 0;
        for (double v : samples_) {
            peak = std::max(peak, std::abs(v));
        }
        // A silent mix keeps the factor 0 instead of dividing by zero.
        const double norm = peak > 0 ? 1 / peak : 0;
        // At most a quarter of the buffer, so that the two fades cannot overlap in a very short
        // sound.
        const size_t fade = std::min<size_t>(samples_.size() / 4, kRate / 200); // 5 ms
        Sound sound;
        sound.sampleRate = kRate;
        sound.samples.resize(samples_.size());
        for (size_t i = 0; i < samples_.size(); ++i) {
            double v = samples_[i] * norm;
            if (drive > 1) {
                // Dividing by tanh(drive) keeps full scale at 1 while lifting quieter parts: with
                // drive 3, 0.3 becomes about 0.72.
                v = std::tanh(drive * v) / std::tanh(drive);
            }
            v *= kPeak;
            if (i < fade) {
                v *= static_cast<double>(i) / fade;
            }
            if (samples_.size() - i <= fade) {
                // The extra - 1 brings the last sample to exactly zero.
                v *= static_cast<double>(samples_.size() - i - 1) / fade;
            }
            sound.samples[i] = static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
        }
        return sound;
    }

private:
    static double attack(double t, double seconds) { return std::min(1.0, t / seconds); }

    // Deterministic white noise in -1 .. 1.
    double noise() {
        seed_ = seed_ * 1664525u + 1013904223u;
        // Uses the upper 24 bits, since the low bits of this kind of generator repeat quickly. The
        // unsigned overflow in the step above is well defined.
        return static_cast<double>(seed_ >> 8) / (1u << 23) - 1.0;
    }

    // Calls fn with the time since the layer's own start, not since the start of the sound. A
    // negative start counts as 0, and samples beyond the buffer are dropped.
    void forRange(double start, double length, const std::function<void(double, double&)>& fn) {
        const size_t first = static_cast<size_t>(std::max(0.0, start) * kRate);
        const size_t count = static_cast<size_t>(length * kRate);
        for (size_t i = 0; i < count && first + i < samples_.size(); ++i) {
            fn(static_cast<double>(i) / kRate, samples_[first + i]);
        }
    }

    std::vector<double> samples_;
    uint32_t seed_ = 12345;
};

// Equal-tempered pitch of a MIDI note number.
double pitch(int midi) {
    // Note 69 is 440 Hz and 12 notes double it, so 81 is 880 and 45 is 110.
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

Sound diceRoll() {
    Mix m(0.75);
    // Dice rattle: knocks that come faster and softer as the dice settles.
    const double times[] = {0.0, 0.07, 0.15, 0.21, 0.28, 0.33, 0.39, 0.44, 0.5, 0.55, 0.6};
    int i = 0;
    for (double t : times) {
        // Falls from 1.0 at the first knock to 0.3 at the eleventh; many more times in the list
        // would take it below zero.
        const double amp = 1.0 - i * 0.07;
        m.knock(t, 1800 + (i % 3) * 450, 0.05, amp);
        m.knock(t + 0.004, 700 + (i % 4) * 90, 0.06, amp * 0.6);
        ++i;
    }
    return m.finish(3);
}

// The index is not checked and must be 0 to 3, as the recipes pass it.
Sound step(int index) {
    static const int notes[4] = {76, 79, 83, 81};
    Mix m(0.09);
    m.note(0, pitch(notes[index]), 0.09, 0.8, {1.0, 0.0, 0.25}, 9); // wooden marimba tick
    m.knock(0, 2400, 0.02, 0.4);
    return m.finish();
}

Sound capture() {
    Mix m(0.6);
    m.sweep(0, 900, 140, 0.45, 0.8, 2.5);
    // Keeps a ratio of 1.5 to the first sweep at both ends, so the two fall in parallel a fifth
    // apart.
    m.sweep(0.02, 1350, 210, 0.45, 0.3, 3);
    m.knock(0.0, 500, 0.12, 1.0);
    m.note(0.42, pitch(45), 0.18, 0.5, {1.0, 0.3}, 5);
    return m.finish(2.5);
}

Sound home() {
    Mix m(0.75);
    const int notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) {
        m.note(i * 0.08, pitch(notes[i]), 0.45, 0.55, {1.0, 0.4, 0.15, 0.08}, 5);
    }
    return m.finish();
}

Sound win() {
    Mix m(1.9);
    const int melody[] = {67, 72, 76, 79, 76, 79};
    const double at[] = {0.0, 0.12, 0.24, 0.36, 0.52, 0.64};
    // The bound is written out, so melody and at must both keep six entries.
    for (int i = 0; i < 6; ++i) {
        m.note(at[i], pitch(melody[i]), 0.3, 0.5, {1.0, 0.45, 0.15}, 4);
    }
    // Final chord with a sparkle on top.
    for (int n : {72, 76, 79, 84}) {
        // Levels only matter relative to each other within a sound, because finish() scales the
        // loudest point.
        m.note(0.8, pitch(n), 1.05, 0.35, {1.0, 0.3, 0.1}, 3.5);
    }
    for (int i = 0; i < 5; ++i) {
        m.note(0.85 + i * 0.09, pitch(91 + (i % 2) * 5), 0.25, 0.12, {1.0}, 6);
    }
    return m.finish();
}

Sound beep() {
    Mix m(0.4);
    m.note(0, pitch(84), 0.14, 0.5, {1.0, 0.0, 0.2}, 7);
    m.note(0.16, pitch(91), 0.22, 0.45, {1.0, 0.0, 0.2}, 6);
    return m.finish();
}

Sound chime(std::initializer_list<int> notes, double gap, double length, double amp) {
    // Just long enough for the last note: three notes with gap 0.08 and length 0.35 give 0.51 s.
    // The size becomes a double before the subtraction, so it cannot wrap around.
    Mix m(gap * (static_cast<double>(notes.size()) - 1) + length);
    int i = 0;
    for (int n : notes) {
        m.note(i * gap, pitch(n), length, amp, {1.0, 0.5, 0.2, 0.1}, 5);
        ++i;
    }
    return m.finish();
}

Sound clockTick() {
    Mix m(0.12);
    m.note(0, 1760, 0.07, 0.6, {1.0, 0.0, 0.3}, 10);
    m.knock(0, 3200, 0.03, 0.7);
    return m.finish(2);
}

Sound click() {
    Mix m(0.05);
    m.note(0, 1400, 0.04, 0.5, {1.0, 0.2}, 12);
    m.knock(0, 3000, 0.015, 0.6);
    return m.finish(2);
}

Sound message() {
    Mix m(0.3);
    m.sweep(0, 520, 1040, 0.12, 0.8, 1.5);
    // Enters at 0.1 s, before the sweep ends at 0.12, so there is no gap between them.
    m.note(0.1, pitch(84), 0.2, 0.35, {1.0, 0.3}, 6);
    return m.finish();
}

// std::less<> lets find() take a string_view without building a string. Sounds that need arguments
// are wrapped in lambdas.
const std::map<std::string, std::function<Sound()>, std::less<>>& recipes() {
    static const std::map<std::string, std::function<Sound()>, std::less<>> all = {
        {std::string(sound::kDiceRoll), diceRoll},
        {std::string(sound::kStep1), [] { return step(0); }},
        {std::string(sound::kStep2), [] { return step(1); }},
        {std::string(sound::kStep3), [] { return step(2); }},
        {std::string(sound::kStep4), [] { return step(3); }},
        {std::string(sound::kCapture), capture},
        {std::string(sound::kHome), home},
        {std::string(sound::kWin), win},
        {std::string(sound::kBeep), beep},
        {std::string(sound::kTurnOther),
         [] {
             return chime({67, 72}, 0.11, 0.3, 0.45);
         }},
        {std::string(sound::kTurnMine),
         [] {
             return chime({72, 76, 79}, 0.08, 0.35, 0.55);
         }},
        {std::string(sound::kClockTick), clockTick},
        {std::string(sound::kClick), click},
        {std::string(sound::kPlayerJoined),
         [] {
             return chime({76, 81}, 0.1, 0.28, 0.5);
         }},
        {std::string(sound::kPlayerLeft),
         [] {
             // Falls five semitones, where the joining chime rises five.
             return chime({69, 64}, 0.12, 0.3, 0.5);
         }},
        {std::string(sound::kMessage), message},
    };
    return all;
}

} // namespace

// An unknown key gives a default Sound rather than an error.
Sound synthesizeSound(std::string_view key) {
    auto it = recipes().find(key);
    return it == recipes().end() ? Sound{} : it->second();
}

// The keys come out in alphabetical order, because the map is sorted.
std::vector<std::string> soundKeys() {
    std::vector<std::string> keys;
    for (const auto& [key, make] : recipes()) {
        keys.push_back(key);
    }
    return keys;
}

} // namespace art
