#pragma once
// The benchmark signal: a 200 Hz tone that spends half of each second well above a -20 dBu
// threshold and half below it, so that detector, gate and gain paths all take their share.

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
} // namespace bench
