#pragma once
// What the dynamics engine does to a 1 kHz tone, measured on the real engine at the rate it runs
// at under a 48 kHz host. Levels are the tone's peak in dBu: full scale is +18 dBu.

#include "compressor/dsp/EngineParams.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace pictures
{
using Points = std::vector<juce::Point<float>>;

/** Output level against input level (both dBu), one point every stepDb. */
Points staticCurve (const a8526::ChannelParams& strip, float fromDbu, float toDbu, float stepDb);

/** A tone that steps from level to level, for totalMs. */
struct Steps
{
    struct Step
    {
        int fromMs;
        float dbu;
    };
    std::vector<Step> steps; // in time order, the first from 0 ms
    int totalMs;

    float levelAt (int ms) const;
};

/** The gain reduction the detector applies, in dB (negative), every millisecond of the tone. */
Points reductionOverTime (const a8526::ChannelParams& strip, const Steps& tone);

/** The output's level against the input's, in dB, every millisecond of the tone: with the ratio
    at 1:1 that is the gate's gain. */
Points gainOverTime (const a8526::ChannelParams& strip, const Steps& tone);
} // namespace pictures
