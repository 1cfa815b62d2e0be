#pragma once
// The bundle's description (manifest.ttl and the plug-in's own file), written from the
// processor itself so that ports, ranges and defaults never drift from the code.

#include "Product.h"

namespace lv2
{
struct Description
{
    juce::String manifest, plugin;
};

Description describe (juce::AudioProcessor& processor, const Product& product, const juce::String& version);
} // namespace lv2
