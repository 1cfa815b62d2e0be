#pragma once
// What each plug-in tells the VST3 adapter about itself beyond what its processor says.

#include "adapter/Meter.h"

#include <vector>

namespace vst3
{
struct Product
{
    const char* name;          // the name hosts list
    const char* subCategories; // the VST3 categories ("Fx|Dynamics")
    const char* pluginCode;    // four characters; with the maker's, the classes' identifiers
    const char* stateRoot;     // the root element of the processor's saved state
    /** Read-only parameters after every other, in this order. */
    std::vector<adapter::Meter> meters = {};
};

/** Defined once by each plug-in. */
const Product& product();
} // namespace vst3

/** The plug-in's processor. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
