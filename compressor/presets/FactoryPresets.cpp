/*
 * Keeps the preset table and turns an entry into parameter values or a saved state. Both routes
 * share valuesOn(), which collects a processor's defaults and then lays the preset's strip over
 * them for both channels. valuesOf() returns that map, while stateOf() plays it into a temporary
 * processor and lets that write the state, so the saved form follows the processor's own format.
 * The key source's name and the key delay are not in the map and reach the state alone.
 */
#include "FactoryPresets.h"

#include "compressor/dsp/Ratio.h"
#include "compressor/processor/GateScale.h"
#include "compressor/processor/Parameters.h"
#include "compressor/processor/PluginProcessor.h"

namespace presets
{
namespace
{
using a8526::kLimiting;

// Levels: full scale is +18 dBu, so a track peaking at −6 dBFS reaches +12 dBu and a vocal
// sitting at −18 dBFS RMS is at 0 dBu; the RMS detector reads a tone 3 dB above its RMS, at its
// peak's level. In RMS mode the detector's timing follows the programme and the attack and
// release knobs rest.
const std::vector<Preset> kFactory{
    { "Vocal Leveller",
      "Evens out a vocal line: RMS detection, soft knee, 3:1, about 4 dB off a vocal at its average.",
      { .thresholdDbu = -3.0f, .ratio = 3.0, .attackMs = 30.0f, .releaseMs = 800.0f, .outputDb = 3.0f, .rms = true } },
    { "Vocal Peak Catcher",
      "Catches the syllables a leveller lets through: peak detection, 1 ms attack, 6:1, hard knee.",
      { .thresholdDbu = 8.0f,
        .ratio = 6.0,
        .attackMs = 1.0f,
        .releaseMs = 80.0f,
        .outputDb = 1.0f,
        .softKnee = false } },
    { "Drum Bus Glue",
      "Holds a drum bus together: linked, 3 ms attack, 4:1, a release that breathes with the groove.",
      { .thresholdDbu = 4.0f, .ratio = 4.0, .attackMs = 3.0f, .releaseMs = 150.0f, .outputDb = 2.0f } },
    { "Snare Snap",
      "Lets the stick through and pulls the ring down: 20 ms attack, 60 ms release, 6:1.",
      { .thresholdDbu = 2.0f,
        .ratio = 6.0,
        .attackMs = 20.0f,
        .releaseMs = 60.0f,
        .outputDb = 3.0f,
        .softKnee = false } },
    { "Room Mic Crush",
      "Flattens room microphones for size and sustain: 20:1, fastest attack, short release, +10 dB back.",
      { .thresholdDbu = -16.0f,
        .ratio = 20.0,
        .attackMs = 0.1f,
        .releaseMs = 60.0f,
        .outputDb = 10.0f,
        .softKnee = false } },
    { "Bass Even",
      "Keeps a bass line's notes at one level: 4:1, 15 ms attack lets the pluck through, 250 ms release.",
      { .thresholdDbu = 0.0f, .ratio = 4.0, .attackMs = 15.0f, .releaseMs = 250.0f, .outputDb = 2.0f } },
    { "Peak Limiter",
      "Holds peaks near -2 dBFS: limiting ratio, 0.1 ms attack, hard knee, linked.",
      { .thresholdDbu = 16.0f, .ratio = kLimiting, .attackMs = 0.1f, .releaseMs = 80.0f, .softKnee = false } },
    { "Gentle Mastering",
      "Two decibels of glue on a whole mix: linked, 1.5:1, soft knee, slow attack and release.",
      { .thresholdDbu = 4.0f, .ratio = 1.5, .attackMs = 30.0f, .releaseMs = 400.0f, .outputDb = 1.0f } },
    { "Tom Gate",
      "Shuts the bleed between tom hits: gate at -20 dBu closing in 100 ms, light 2:1 on the hits, channels apart.",
      { .thresholdDbu = 6.0f,
        .ratio = 2.0,
        .attackMs = 5.0f,
        .releaseMs = 150.0f,
        .gateDbu = -20.0f,
        .gateRateMs = 100.0f },
      false },
    { "Bass Ducked by Kick",
      "Makes room for the kick: keyed from the QF.SEND named KICK, 4:1, 1 ms attack, 120 ms release.",
      { .thresholdDbu = 4.0f, .ratio = 4.0, .attackMs = 1.0f, .releaseMs = 120.0f, .softKnee = false },
      true,
      "KICK" },
    { "Dialogue Ducking",
      "Lowers music about 10 dB under a voice: keyed from the QF.SEND named VOICE, RMS, 10:1, soft knee.",
      { .thresholdDbu = -9.0f, .ratio = 10.0, .attackMs = 20.0f, .releaseMs = 800.0f, .rms = true },
      true,
      "VOICE" },
    { "Line Level -10 dBV",
      "For consumer-level gear: both channels at the -10 dBV operating level, 3:1, soft knee.",
      { .thresholdDbu = 2.0f, .ratio = 3.0, .minus10 = true } },
};

/** The preset's values, the processor's parameter defaults where the preset sets none. */
std::map<juce::String, float> valuesOn (const juce::AudioProcessor& processor, const Preset& preset)
{
    // Defaults go in first so that the strip can overwrite them. Values are kept in each
    // parameter's own units, not normalised.
    std::map<juce::String, float> values;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->paramID] = ranged->convertFrom0to1 (ranged->getDefaultValue());

    const Strip& s = preset.strip;
    const auto flag = [] (bool on) { return on ? 1.0f : 0.0f; };
    // These entries are written even where the table leaves a field out, and then Strip's default
    // counts, not the parameter's: Drum Bus Glue names no gate rate, so both channels get 200 ms.
    // Parameters missing from this list, such as the bypass and meter switches, keep the
    // processor's default. The ratio and the gate threshold are stored as knob positions, so they
    // are converted from the ratio and from dBu; a gate without a threshold goes to 0, the knob's
    // OFF mark.
    for (int k = 0; k < 2; ++k)
        for (const auto& [base, value] : std::initializer_list<std::pair<const char*, float>>{
                 { "thr", s.thresholdDbu },
                 { "ratio", static_cast<float> (a8526::markPosition (s.ratio)) },
                 { "atk", s.attackMs },
                 { "rel", s.releaseMs },
                 { "out", s.outputDb },
                 { "rms", flag (s.rms) },
                 { "soft", flag (s.softKnee) },
                 { "m10", flag (s.minus10) },
                 { "gthr", s.gateDbu.has_value() ? pid::gatePosition (*s.gateDbu) : 0.0f },
                 { "grate", s.gateRateMs } })
            values[pid::strip (base, k)] = value;
    values[pid::kLink] = flag (preset.link);
    // Naming a source is what turns the key on: KICK gives 1. The pointer is read here, so a
    // preset's keySource must not be null.
    values[pid::kKey] = flag (*preset.keySource != '\0');
    return values;
}
} // namespace

// The reference stays valid for the whole run, but the table is filled during static
// initialisation, so another file's static initialiser must not rely on it.
const std::vector<Preset>& factory() { return kFactory; }

std::map<juce::String, float> valuesOf (const Preset& preset)
{
    // The defaults exist only as parameters of a processor, so one is built for the length of the
    // call.
    const QF8526Processor defaults (keybus::none);
    return valuesOn (defaults, preset);
}

juce::MemoryBlock stateOf (const Preset& preset)
{
    // A fresh processor for each preset keeps settings of an earlier one out of the state.
    QF8526Processor processor (keybus::none);
    auto& tree = processor.getParameterTree();
    // The host-side setter takes normalised values, hence the conversion. It also limits and snaps
    // to the parameter's range, so a table value outside the range is saved as the nearest legal
    // one, while valuesOf() returns it unchanged.
    for (const auto& [id, value] : valuesOn (processor, preset))
        if (auto* parameter = tree.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    // The source and delay must be set before getPresetState() takes its snapshot.
    processor.setKeySource (preset.keySource);
    processor.setKeyDelayMs (preset.keyDelayMs);
    juce::MemoryBlock state;
    processor.getPresetState (state);
    return state;
}
} // namespace presets
