#pragma once
// The parameters a VST3 host sees: the processor's own in its order, under the identifiers saved
// projects and automation know them by (a hash of each parameter's id); the bypass switch every
// VST3 plug-in has; and the product's meters as read-only parameters after them.

#include "adapter/Meter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <optional>
#include <vector>

namespace vst3
{
/** The bypass parameter's identifier ('byps'), as projects saved it. */
inline constexpr Steinberg::Vst::ParamID kBypassId = 0x62797073;
/** The first meter's identifier ('mtr' and the meter's index). */
inline constexpr Steinberg::Vst::ParamID kFirstMeterId = 0x6d747200;

/** The identifier of a processor parameter with this id. */
Steinberg::Vst::ParamID parameterId (const juce::String& id);

class Parameters
{
public:
    struct Entry
    {
        Steinberg::Vst::ParameterInfo info{};
        juce::AudioProcessorParameter* parameter = nullptr; // the processor's, or the bypass switch
        const adapter::Meter* meter = nullptr;              // or the meter shown
        int index = 0;                                      // its place among the parameters
    };

    Parameters (juce::AudioProcessor& processor, juce::AudioProcessorParameter& bypass,
                const std::vector<adapter::Meter>& meters);

    int size() const noexcept { return static_cast<int> (entries.size()); }
    const Entry& operator[] (int index) const noexcept { return entries[static_cast<size_t> (index)]; }
    /** The entry with this identifier, or null. Wait-free. */
    const Entry* find (Steinberg::Vst::ParamID id) const noexcept;
    /** The parameters a host sets (the processor's, then the bypass), at their entries' indexes. */
    std::vector<juce::AudioProcessorParameter*> settable() const;
    /** The entry of the processor's parameter at this index (the processor's come first). */
    const Entry& ofProcessorParameter (int index) const noexcept { return entries[static_cast<size_t> (index)]; }

    /** The value now, within 0..1. Any thread. */
    double normalised (const Entry& entry, const juce::AudioProcessor& processor) const noexcept;
    /** The entry's text for a value within 0..1, and the value a text reads as (none when it is
        no value of the entry's). */
    juce::String text (const Entry& entry, double value) const;
    std::optional<double> value (const Entry& entry, const juce::String& text) const;

private:
    std::vector<Entry> entries;
    std::vector<std::pair<Steinberg::Vst::ParamID, int>> byId; // sorted by identifier
};
} // namespace vst3
