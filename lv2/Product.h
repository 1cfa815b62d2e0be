#pragma once
// What each plug-in tells the LV2 wrapper about itself beyond what its processor says.

#include "adapter/Meter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace lv2
{
/** How a parameter's port is described to hosts. */
struct PortHints
{
    const char* unit = nullptr;     // an LV2 unit's local name ("db", "ms"), "dbu", or none
    std::vector<float> scalePoints; // normalised positions named by the parameter's own text
};

/** A factory preset: its label, a line on what it is for, and the processor's saved state. */
struct Preset
{
    juce::String label, comment;
    juce::MemoryBlock state;
};

/** The saved state's property is the plug-in's URI with this appended. */
inline constexpr const char* kStateKey = "#state";

struct Product
{
    const char* uri;         // the plug-in's URI; its window is uri + "#ui"
    const char* binary;      // the library's file name inside the bundle
    const char* pluginClass; // an lv2: class ("CompressorPlugin", "UtilityPlugin")
    const char* stateRoot;   // the root element of the processor's saved state
    PortHints (*hints) (const juce::String& parameterId);
    std::vector<Preset> (*presets)() = nullptr; // written into the bundle's description
    /** Output control ports after every other port, in this order. */
    std::vector<adapter::Meter> meters = {};
    /** False for a variant with the main input and output only, for hosts that give a plug-in no
        side-chain (it can still key from the key bus). */
    bool sideChainInputs = true;
    /** The plug-in whose saved-state property this one shares (its variants'), or null for its own. */
    const char* stateOf = nullptr;
    /** The name hosts list, or null for the processor's. */
    const char* name = nullptr;
    /** What a host's mixer strip shows (Ardour's inline display): bars of 0..1, at most four,
        written into fractions; their count. Null for no picture. Any thread: wait-free. */
    int (*inlineBars) (const juce::AudioProcessor&, float* fractions) = nullptr;
    /** Called at activation while no state has been restored, once the control ports' values
        are applied: what a host that keeps no state (it sets controls only) asks for through them.
        Null for nothing. Instantiation thread. */
    void (*startedWithoutState) (juce::AudioProcessor&) = nullptr;
};

/** The saved state's property: the URI of the plug-in whose state it is, with kStateKey appended. */
inline juce::String stateKey (const Product& product)
{
    return juce::String (product.stateOf != nullptr ? product.stateOf : product.uri) + kStateKey;
}

/** Defined once by each plug-in. */
const Product& product();
} // namespace lv2

/** The plug-in's processor, as the framework's wrappers create it. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
