#pragma once
// A music-like test signal, shared by the engine's reference test and the benchmarks.

#include <cmath>
#include <random>
#include <vector>

namespace testsupport
{
/** Decaying tone bursts of random pitch and level over a noise floor, with pauses between sparse
    notes and long saturated stretches where dense notes pile up. */
inline std::vector<float> musicLike (std::mt19937& random, int frames, double rate, bool dense)
{
    std::uniform_real_distribution<double> uniform (0.0, 1.0);
    std::vector<float> s (static_cast<size_t> (frames));
    double phase = 0.0, freq = 220.0, level = 0.3, decay = 1.0;
    for (int i = 0; i < frames; ++i)
    {
        if (uniform (random) < (dense ? 16.0 : 4.8) / rate) // a new note
        {
            freq = 60.0 + 3000.0 * uniform (random) * uniform (random);
            level = std::pow (10.0, (-50.0 + 56.0 * uniform (random)) / 20.0);
            decay = std::exp (-1.0 / (rate * (dense ? 0.02 + 0.5 * uniform (random) : 0.01 + 0.1 * uniform (random))));
        }
        level *= decay;
        phase += 2.0 * M_PI * freq / rate;
        s[static_cast<size_t> (i)] = static_cast<float> (level * std::sin (phase) + 1e-4 * (uniform (random) - 0.5));
    }
    return s;
}
} // namespace testsupport
