#pragma once
// QF.8526's factory presets: the one table from which the build writes the LV2, VST3 and
// program forms, so that the three never drift apart.

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

namespace presets
{
/** One strip's settings in the units the window shows; both strips take the same. */
struct Strip
{
    float thresholdDbu = 0.0f;
    double ratio = 3.0; // one of the ratio knob's marks, or a8526::kLimiting
    float attackMs = 10.0f;
    float releaseMs = 250.0f;
    float outputDb = 0.0f;
    bool rms = false;
    bool softKnee = true;
    std::optional<float> gateDbu{}; // none: the gate is off
    float gateRateMs = 200.0f;
    bool minus10 = false;
};

struct Preset
{
    const char* name;
    const char* description;
    Strip strip;
    bool link = true;
    const char* keySource = ""; // a QF.SEND's name: the preset keys the detectors from it
    float keyDelayMs = 0.0f;
};

const std::vector<Preset>& factory();

/** The preset files are named after the presets, with these endings. */
inline constexpr const char* kVst3Suffix = ".vstpreset";
inline constexpr const char* kProgramSuffix = ".qf8526";

/** Every parameter's value in its own units, by identifier: the preset's, or the default. */
std::map<juce::String, float> valuesOf (const Preset& preset);

/** The compressor's saved state for a preset. It holds no zoom, so that loading a preset keeps
    the window's size. */
juce::MemoryBlock stateOf (const Preset& preset);
} // namespace presets
