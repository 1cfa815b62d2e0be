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
/** A bus's channels as one port group (a stereo pair, the side-chain pair), so that hosts keep
    them together and know which is the side-chain. */
struct PortGroup
{
    juce::String symbol, label;
    bool input = true, sideChain = false, stereo = true;
};

struct AudioPort
{
    juce::String symbol, name;
    bool optional = false;    // a side-chain input a host may leave unconnected
    int group = 0;            // index into the inputs' or outputs' groups
    juce::String designation; // the channel within its group: "left", "right", "center"
};

struct Ports
{
    /** sideChainInputs false leaves every input bus but the main one out. */
    Ports (const juce::AudioProcessor& processor, int meters, bool sideChainInputs = true);

    int numControls = 0, numMeters = 0;
    int latencyIndex = 0;
    std::vector<AudioPort> inputs, outputs;
    std::vector<PortGroup> inputGroups, outputGroups; // the first of each is the main bus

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
