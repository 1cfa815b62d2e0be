#pragma once
// The .vstpreset file VST3 hosts read from their preset folders: a header naming the audio
// component's class, the component's saved state, a few lines of meta information and the list
// of chunks.

#include <juce_core/juce_core.h>

namespace vst3
{
struct PresetInfo
{
    juce::String pluginName, category, presetName;
};

/** The class identifier of a plug-in's audio component, as the 32 hex digits a preset file names
    it by, from the maker's and the plug-in's four-character codes. */
juce::String componentClassId (const char* makerCode, const char* pluginCode);

/** A preset file holding componentState, for the component whose class is classId. */
juce::MemoryBlock presetFile (const juce::String& classId, const juce::MemoryBlock& componentState,
                              const PresetInfo& info);
} // namespace vst3
