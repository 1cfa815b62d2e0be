#pragma once
// The bundle's description (manifest.ttl and the plug-in's own file), written from the
// processor itself so that ports, ranges and defaults never drift from the code.

#include "Product.h"

namespace lv2
{
struct Description
{
    juce::String manifest, plugin;
    juce::String presets; // the factory presets' file, empty when the product has none
};

/** The preset file's name inside the bundle. */
inline constexpr const char* kPresetFile = "presets.ttl";

/** Describes the product; its presets are restored into the processor to read their port values. */
Description describe (juce::AudioProcessor& processor, const Product& product, const juce::String& version);
} // namespace lv2
