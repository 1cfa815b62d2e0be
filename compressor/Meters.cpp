/*
 * Builds the table of meters that the LV2 and VST3 product descriptions take in. A row pairs fixed
 * text and a range with a reader that is handed the processor at call time and captures nothing,
 * so one static table can serve several plug-in instances.
 */
#include "Meters.h"

#include "compressor/processor/PluginProcessor.h"

namespace
{
// The cast is unchecked: p must really be a QF8526Processor, or the behaviour is undefined.
const QF8526Processor& compressor (const juce::AudioProcessor& p) { return static_cast<const QF8526Processor&> (p); }
} // namespace

// Index 0 is strip A and 1 is strip B. Level ranges start at -100, where the processor's level
// atomics also start; a gate gain of 1 is fully open, 0 closed. The key flag becomes 1 or 0 to fit
// the readers' float result.
std::vector<adapter::Meter> qf8526Meters()
{
    // clang-format off
    return {
        { "grA", "Gain reduction A", "db", 0.0f, 60.0f, false, [] (const juce::AudioProcessor& p) { return compressor (p).readMeters().grDb[0]; } },
        { "grB", "Gain reduction B", "db", 0.0f, 60.0f, false, [] (const juce::AudioProcessor& p) { return compressor (p).readMeters().grDb[1]; } },
        { "inLevelA", "Input level A", "db", -100.0f, 40.0f, false, [] (const juce::AudioProcessor& p) { return compressor (p).readMeters().inDb[0]; } },
        { "inLevelB", "Input level B", "db", -100.0f, 40.0f, false, [] (const juce::AudioProcessor& p) { return compressor (p).readMeters().inDb[1]; } },
        { "outLevelA", "Output level A", "db", -100.0f, 40.0f, false, [] (const juce::AudioProcessor& p) { return compressor (p).readMeters().outDb[0]; } },
        { "outLevelB", "Output level B", "db", -100.0f, 40.0f, false, [] (const juce::AudioProcessor& p) { return compressor (p).readMeters().outDb[1]; } },
        { "gateA", "Gate A", nullptr, 0.0f, 1.0f, false, [] (const juce::AudioProcessor& p) { return compressor (p).readMeters().gateGain[0]; } },
        { "gateB", "Gate B", nullptr, 0.0f, 1.0f, false, [] (const juce::AudioProcessor& p) { return compressor (p).readMeters().gateGain[1]; } },
        { "keyOn", "Key signal", nullptr, 0.0f, 1.0f, true, [] (const juce::AudioProcessor& p) { return compressor (p).hasKeySignal() ? 1.0f : 0.0f; } },
    };
    // clang-format on
}
