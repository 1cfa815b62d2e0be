/*
 * Builds the table of entries a VST3 host sees and converts between normalised values and text for
 * them. The constructor fills the table once: processor parameters first, then the bypass, then
 * the meters. It then builds a sorted list of identifiers beside it, which find searches. An entry
 * points either to a parameter or to a meter, and the conversions branch on which of the two is
 * set.
 */
#include "Parameters.h"

#include "Text.h"

#include <pluginterfaces/vst/ivstunits.h>

#include <algorithm>

namespace vst3
{
using namespace Steinberg;

namespace
{
constexpr int kShortTitle = 8, kTitle = 128;

// Describes a parameter that can be set. Its name is asked for twice, so the parameter can shorten
// it to 8 characters itself.
Parameters::Entry entryOf (juce::AudioProcessorParameter& parameter, Vst::ParamID id)
{
    Parameters::Entry entry;
    entry.parameter = &parameter;
    auto& info = entry.info;
    info.id = id;
    toString128 (parameter.getName (kTitle), info.title);
    toString128 (parameter.getName (kShortTitle), info.shortTitle);
    toString128 (parameter.getLabel(), info.units);
    const int steps = parameter.getNumSteps();
    // VST3 counts the steps between values, not the values: a discrete parameter with 3 values
    // gets stepCount 2. Zero means continuous, and 0x7fffffff is JUCE's default for a parameter
    // that names no step count, so it becomes 0 too.
    info.stepCount = parameter.isDiscrete() && steps > 0 && steps < 0x7fffffff ? steps - 1 : 0;
    info.defaultNormalizedValue = parameter.getDefaultValue();
    info.unitId = Vst::kRootUnitId;
    info.flags = parameter.isAutomatable() ? Vst::ParameterInfo::kCanAutomate : 0;
    return entry;
}

// Describes a meter. It is flagged read only and not automatable, and entry.parameter stays null,
// which is how other code tells that a host cannot set it.
Parameters::Entry entryOf (const adapter::Meter& meter, Vst::ParamID id)
{
    Parameters::Entry entry;
    entry.meter = &meter;
    auto& info = entry.info;
    info.id = id;
    toString128 (meter.name, info.title);
    toString128 (juce::String (meter.name).substring (0, kShortTitle), info.shortTitle);
    // Only "db" is shown as a unit; a meter with another unit gets an empty one.
    toString128 (juce::String (meter.unit) == "db" ? "dB" : "", info.units);
    info.stepCount = meter.toggled ? 1 : 0;
    info.defaultNormalizedValue = 0.0;
    info.unitId = Vst::kRootUnitId;
    info.flags = Vst::ParameterInfo::kIsReadOnly;
    return entry;
}
} // namespace

// The identifier depends on the id text alone, not on the parameter's position, so reordering
// parameters keeps saved automation attached while renaming an id breaks it. The mask clears the
// top bit: a hash of -1 becomes 0x7fffffff.
Vst::ParamID parameterId (const juce::String& id)
{
    // Hosts reserve the identifiers with the top bit set.
    return static_cast<Vst::ParamID> (id.hashCode()) & 0x7fffffffu;
}

Parameters::Parameters (juce::AudioProcessor& processor, juce::AudioProcessorParameter& bypass,
                        const std::vector<adapter::Meter>& meters)
{
    // The processor's parameters must come first, because ofProcessorParameter uses a processor
    // index directly as an entry index.
    for (auto* parameter : processor.getParameters())
    {
        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        jassert (withId != nullptr);
        entries.push_back (entryOf (*parameter, parameterId (withId != nullptr ? withId->paramID : juce::String())));
    }
    entries.push_back (entryOf (bypass, kBypassId));
    entries.back().info.flags |= Vst::ParameterInfo::kIsBypass;
    // Meter identifiers follow the meters' order: the third one gets 0x6d747202. Inserting a meter
    // before others therefore shifts the identifiers of those after it.
    for (size_t m = 0; m < meters.size(); ++m)
        entries.push_back (entryOf (meters[m], kFirstMeterId + static_cast<Vst::ParamID> (m)));
    // Indexes are given once the table is complete. With 10 processor parameters, the bypass has
    // index 10 and the first meter 11.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        entries[i].index = static_cast<int> (i);
        byId.emplace_back (entries[i].info.id, static_cast<int> (i));
    }
    // find does a binary search, so byId must stay sorted. Pairs order by identifier, then by
    // index.
    std::sort (byId.begin(), byId.end());
}

// Meters are skipped, and as they stand last, each parameter's position here equals its entry's
// index. Plugin::applyFromProcess relies on that when it passes entry.index on.
std::vector<juce::AudioProcessorParameter*> Parameters::settable() const
{
    std::vector<juce::AudioProcessorParameter*> all;
    for (const auto& entry : entries)
        if (entry.parameter != nullptr)
            all.push_back (entry.parameter);
    return all;
}

const Parameters::Entry* Parameters::find (Vst::ParamID id) const noexcept
{
    // Index 0 is the lowest there is, so the search stops at the first pair with this identifier,
    // or at the next larger one when it is absent; hence the equality check below.
    const auto at = std::lower_bound (byId.begin(), byId.end(), std::make_pair (id, 0));
    return at != byId.end() && at->first == id ? &entries[static_cast<size_t> (at->second)] : nullptr;
}

double Parameters::normalised (const Entry& entry, const juce::AudioProcessor& processor) const noexcept
{
    return entry.meter != nullptr ? entry.meter->normalised (processor)
                                  : static_cast<double> (entry.parameter->getValue());
}

juce::String Parameters::text (const Entry& entry, double value) const
{
    if (entry.parameter != nullptr)
        return entry.parameter->getText (static_cast<float> (value), kTitle);
    const auto& meter = *entry.meter;
    if (meter.toggled)
        return value >= 0.5 ? "On" : "Off";
    // Maps 0..1 linearly onto the meter's range: from -60 to 0, a value of 0.5 gives -30 and reads
    // "-30.0 dB" for a "db" meter.
    const double plain = meter.minimum + value * (meter.maximum - meter.minimum);
    return juce::String (plain, 1) + (juce::String (meter.unit) == "db" ? " dB" : "");
}

std::optional<double> Parameters::value (const Entry& entry, const juce::String& text) const
{
    if (entry.parameter != nullptr)
        return static_cast<double> (entry.parameter->getValueForText (text));
    const auto& meter = *entry.meter;
    if (meter.toggled)
        return text.trim().equalsIgnoreCase ("On") ? 1.0 : 0.0;
    // The number is read from the start of the text and a unit after it is ignored, so "-30.0 dB"
    // gives -30, which in a range of -60 to 0 maps back to 0.5.
    const double plain = text.trim().getDoubleValue();
    return (plain - meter.minimum) / (meter.maximum - meter.minimum);
}
} // namespace vst3
