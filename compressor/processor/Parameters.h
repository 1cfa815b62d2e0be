#pragma once
// The compressor's 26 host parameters: identifiers, ranges, defaults and value texts.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace pid
{
/** Base identifiers of a strip's twelve parameters, in layout order; the strip letter follows. */
inline constexpr std::array<const char*, 12> kStripBases{ "thr",  "ratio", "atk", "rel", "out",  "rms",
                                                          "soft", "mout",  "byp", "m10", "gthr", "grate" };
inline constexpr const char* kLink = "link";
inline constexpr const char* kKey = "key";
inline constexpr int kVersionHint = 1;
inline constexpr int kNumParameters = 26;

/** Identifier of a strip parameter: base followed by "A" (strip 0) or "B" (strip 1). */
juce::String strip (const char* base, int stripIndex);

/** A range from start to end on a logarithmic scale, clamped but not quantised. */
juce::NormalisableRange<float> logRange (float start, float end);

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace pid
