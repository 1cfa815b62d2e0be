#pragma once
// The benchmark signals: a 200 Hz tone that spends half of each second well above a -20 dBu
// threshold and half below it, so that detector, gate and gain paths all take their share; and
// music-like notes, which give the meters and the gate the irregular work of real programme.

#include "support/MusicSignal.h"

#include <cmath>
#include <vector>

namespace bench
{
inline std::vector<float> testSignal (double rate, int frames, int channel)
{
    std::vector<float> s (static_cast<size_t> (frames));
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        const double level = std::fmod (t, 1.0) < 0.5 ? 0.5 : 0.005;
        s[static_cast<size_t> (i)] = static_cast<float> (level * std::sin (2.0 * M_PI * (200.0 + 30.0 * channel) * t));
    }
    return s;
}
/** Sparse music-like notes, a different take for each channel. */
inline std::vector<float> musicSignal (double rate, int frames, int channel)
{
    std::mt19937 random (8526u + static_cast<unsigned> (channel));
    return testsupport::musicLike (random, frames, rate, false);
}

/** Ten seconds at 48 kHz of the programme (two channels) and a key (two more), music-like notes,
    made once: what the benchmarks that run two plug-ins in turns feed both. */
struct Material
{
    static constexpr double kRate = 48000.0;
    static constexpr int kFrames = 48000 * 10;
    std::vector<float> channels[4];
};

inline const Material& material()
{
    static const Material m = []
    {
        Material made;
        for (int c = 0; c < 4; ++c)
            made.channels[c] = musicSignal (Material::kRate, Material::kFrames, c);
        return made;
    }();
    return m;
}

/** The signal a benchmark argument names: 0 the tone bursts, 1 music-like notes. */
inline std::vector<float> signal (int kind, double rate, int frames, int channel)
{
    return kind == 0 ? testSignal (rate, frames, channel) : musicSignal (rate, frames, channel);
}
} // namespace bench
