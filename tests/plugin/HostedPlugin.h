#pragma once
// Loading a built VST3 bundle the way a host does, through the framework's VST3 hosting.

#include "support/TestHelpers.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{
/** The bundle folder around a built binary (Bundle.vst3/Contents/x86_64-linux/Binary.so). */
inline juce::String bundleOf (const char* binary)
{
    return juce::File (binary).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
}

inline std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::String& bundle,
                                                            juce::PluginDescription& description)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle);
    if (found.isEmpty())
        return nullptr;
    description = *found[0];
    juce::String error;
    return format.createInstanceFromDescription (description, 48000.0, 512, error);
}

/** Loads an LV2 plug-in by URI from the given bundle folders, as an LV2 host does. */
inline std::unique_ptr<juce::AudioPluginInstance>
loadLv2 (const juce::StringArray& bundleParents, const juce::String& uri, juce::PluginDescription& description)
{
    juce::LV2PluginFormat format;
    juce::FileSearchPath paths;
    for (const auto& p : bundleParents)
        paths.add (juce::File (p));
    format.searchPathsForPlugins (paths, true, false);
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, uri);
    if (found.isEmpty())
        return nullptr;
    description = *found[0];
    juce::String error;
    return format.createInstanceFromDescription (description, 48000.0, 512, error);
}

/** A kick-like signal: a 60 Hz burst every half second at 48 kHz, decaying in about 50 ms. */
inline float kick (int64_t frame)
{
    const double t = static_cast<double> (frame % 24000) / 48000.0;
    return static_cast<float> (0.9 * std::exp (-t / 0.05)
                               * std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * t));
}
} // namespace testsupport
