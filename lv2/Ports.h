#pragma once
// The LV2 port list of a processor: one control input per parameter (in parameter order), the
// latency output, the audio inputs bus by bus, the audio outputs, the notify output that tells
// the host of changes to the saved state outside the parameters, and last the product's meters.
// Ports are only ever added at the end, so that saved sessions keep their indexes. The wrapper
// and the bundle's description both read it, so the two always agree.

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace lv2
{
struct AudioPort
{
    juce::String symbol, name;
    bool optional = false; // a side-chain input a host may leave unconnected
};

struct Ports
{
    Ports (const juce::AudioProcessor& processor, int meters);

    int numControls = 0, numMeters = 0;
    int latencyIndex = 0;
    std::vector<AudioPort> inputs, outputs;

    int firstInput() const { return latencyIndex + 1; }
    int firstOutput() const { return firstInput() + static_cast<int> (inputs.size()); }
    int notifyIndex() const { return firstOutput() + static_cast<int> (outputs.size()); }
    int firstMeter() const { return notifyIndex() + 1; }
    int count() const { return firstMeter() + numMeters; }
};
/** A parameter's value in the units of its port, and back. */
float toPlain (const juce::AudioProcessorParameter& parameter, float normalised);
float toNormalised (const juce::AudioProcessorParameter& parameter, float plain);
} // namespace lv2
