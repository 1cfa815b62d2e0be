/*
 * Builds the host's parameter list from three tables. createLayout walks kStripBases once per
 * strip, looks each base up among the float specs and then among the switches, and makes the
 * matching parameter; the global switches follow. The order the host sees therefore comes from
 * kStripBases, while the strip tables only supply names, ranges, defaults and texts.
 */
#include "Parameters.h"

#include "ValueText.h"

#include <cmath>

namespace pid
{
namespace
{
using TextFn = juce::String (*) (float, int);

struct FloatSpec
{
    const char* base;
    const char* name;
    juce::NormalisableRange<float> (*range)();
    float defaultValue;
    TextFn text;
};

struct SwitchSpec
{
    const char* base;
    const char* name;
    bool defaultValue;
};

juce::NormalisableRange<float> dbuRange() { return { -40.0f, 20.0f, 0.1f, 1.0f }; }
// An interval of 0 leaves the value unsnapped; the dB ranges around it step by 0.1.
juce::NormalisableRange<float> unitRange() { return { 0.0f, 1.0f, 0.0f, 1.0f }; }
juce::NormalisableRange<float> attackRange() { return logRange (0.1f, 200.0f); }
juce::NormalisableRange<float> releaseRange() { return logRange (50.0f, 3000.0f); }
juce::NormalisableRange<float> outputRange() { return { -20.0f, 20.0f, 0.1f, 1.0f }; }
juce::NormalisableRange<float> gateRateRange() { return logRange (20.0f, 2000.0f); }

// One strip, in layout order; a switch appears where its base stands in kStripBases.
const FloatSpec kFloats[]{
    { "thr", "Threshold", dbuRange, 0.0f, fmtDbu },         { "ratio", "Ratio", unitRange, 0.375f, fmtRatio },
    { "atk", "Attack", attackRange, 10.0f, fmtMs },         { "rel", "Release", releaseRange, 250.0f, fmtMs },
    { "out", "Output", outputRange, 0.0f, fmtDb },          { "gthr", "Gate Threshold", unitRange, 0.0f, fmtGate },
    { "grate", "Gate Rate", gateRateRange, 200.0f, fmtMs },
};

const SwitchSpec kSwitches[]{
    { "rms", "RMS", false },    { "soft", "Soft Knee", true }, { "mout", "Meter Output", true },
    { "byp", "Bypass", false }, { "m10", "-10 dBV", false },
};

const SwitchSpec kGlobalSwitches[]{
    { kLink, "Stereo Link", true },
    { kKey, "Key (Sidechain)", false },
};

// Finds a spec by the text of its base, not by pointer. Null means the base is not in this table,
// which is how createLayout knows to try the next one.
template <typename Spec, std::size_t N> const Spec* find (const Spec (&table)[N], const char* base)
{
    for (const auto& spec : table)
        if (juce::String (spec.base) == base)
            return &spec;
    return nullptr;
}

std::unique_ptr<juce::RangedAudioParameter> makeSwitch (const juce::String& id, const juce::String& name, bool def)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ id, kVersionHint }, name, def);
}
} // namespace

juce::String strip (const char* base, int stripIndex) { return juce::String (base) + (stripIndex == 0 ? "A" : "B"); }

juce::NormalisableRange<float> logRange (float start, float end)
{
    // Equal knob steps multiply the value by equal factors. For 20 to 2000, position 0.5 gives 20
    // * 100^0.5 = 200, and the second function turns 200 back into 0.5. Both ends must be above
    // zero and differ, or the division and logarithms break down. The third function replaces the
    // usual snapping and only clamps.
    return { start, end, [] (float s, float e, float v) { return s * std::pow (e / s, v); },
             [] (float s, float e, float x) { return std::log (x / s) / std::log (e / s); },
             [] (float s, float e, float x) { return x < s ? s : (e < x ? e : x); } };
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (int s = 0; s < 2; ++s)
    {
        const juce::String letter = s == 0 ? " A" : " B";
        for (const char* base : kStripBases)
        {
            const juce::String id = strip (base, s);
            if (const FloatSpec* f = find (kFloats, base))
            {
                // Copied out so that the lambda holds just the function pointer and not the spec.
                const TextFn text = f->text;
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    juce::ParameterID{ id, kVersionHint }, f->name + letter, f->range(), f->defaultValue,
                    juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                        [text] (float v, int maxLength) { return text (v, maxLength); })));
            }
            else if (const SwitchSpec* sw = find (kSwitches, base))
                layout.add (makeSwitch (id, sw->name + letter, sw->defaultValue));
        }
    }
    // These belong to neither strip, so their identifiers carry no letter. Two strips of twelve
    // plus these two make the 26 of kNumParameters.
    for (const auto& sw : kGlobalSwitches)
        layout.add (makeSwitch (sw.base, sw.name, sw.defaultValue));
    return layout;
}
} // namespace pid
