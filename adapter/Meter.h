#pragma once
// A value a plug-in's window shows, published to hosts by each format (an LV2 output port, a
// read-only VST3 parameter), so that hosts without our window (generic controls, consoles)
// show it too.

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace adapter
{
struct Meter
{
    const char* symbol;
    const char* name;
    const char* unit; // an LV2 unit's local name ("db"), or none
    float minimum, maximum;
    bool toggled;
    /** The value now. Audio thread: wait-free. */
    float (*read) (const juce::AudioProcessor&);

    /** The value now within 0..1 of the meter's range. Wait-free. */
    double normalised (const juce::AudioProcessor& processor) const noexcept
    {
        const float value = juce::jlimit (minimum, maximum, read (processor));
        return static_cast<double> ((value - minimum) / (maximum - minimum));
    }
};
} // namespace adapter
