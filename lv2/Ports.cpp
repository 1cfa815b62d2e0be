/*
 * Builds a processor's port and group lists from its default bus layouts, and converts parameter
 * values between 0..1 and port units. The constructor walks the input buses and then the output
 * buses, and addBus appends one group and its channel ports for each. The header's index methods
 * count from the lengths of these lists, so the order of buses and channels here is the order of
 * the port indexes.
 */
#include "Ports.h"

namespace lv2
{
namespace
{
/** "In L", "Sidechain R", or the bus name and a number beyond stereo. */
juce::String channelName (const juce::String& bus, const juce::AudioChannelSet& set, int channel)
{
    if (set.size() == 1)
        return bus;
    if (set == juce::AudioChannelSet::stereo())
        return bus + (channel == 0 ? " L" : " R");
    return bus + " " + juce::String (channel + 1);
}

/** The port-groups designation of a channel of a mono or stereo bus; none beyond. */
juce::String designationOf (const juce::AudioChannelSet& set, int channel)
{
    if (set == juce::AudioChannelSet::mono())
        return "center";
    if (set == juce::AudioChannelSet::stereo())
        return channel == 0 ? "left" : "right";
    return {};
}

// A stereo bus named "Out" gives the group symbol "out" and the ports "Out L" (out_l, left) and
// "Out R" (out_r, right).
void addBus (std::vector<AudioPort>& ports, std::vector<PortGroup>& groups, const juce::AudioProcessor::Bus& bus,
             const juce::String& name, const juce::String& label, bool input, bool sideChain)
{
    // The default layout, not the current one, so the ports do not change with the layout set at
    // the moment.
    const auto set = bus.getDefaultLayout();
    // Added before its ports, which take the last group's index as their own.
    groups.push_back ({ name.toLowerCase().removeCharacters (" -"), label, input, sideChain,
                        set == juce::AudioChannelSet::stereo() });
    for (int c = 0; c < set.size(); ++c)
    {
        const auto portName = channelName (name, set, c);
        ports.push_back ({ portName.toLowerCase().replaceCharacter (' ', '_'), portName, sideChain,
                           static_cast<int> (groups.size()) - 1, designationOf (set, c) });
    }
}
} // namespace

float toPlain (const juce::AudioProcessorParameter& parameter, float normalised)
{
    if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter))
        return ranged->convertFrom0to1 (normalised);
    return normalised;
}

float toNormalised (const juce::AudioProcessorParameter& parameter, float plain)
{
    if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter))
        return ranged->convertTo0to1 (plain);
    // A parameter without a range has no units, so its value passes through, held to 0..1.
    return juce::jlimit (0.0f, 1.0f, plain);
}

// Controls start at 0, so their count is also the latency port's index: with 10 parameters, 2
// inputs and 2 outputs, latency is 10, inputs start at 11, outputs at 13, notify is 15 and meters
// start at 16.
Ports::Ports (const juce::AudioProcessor& processor, int meters, bool sideChainInputs)
    : numControls (processor.getParameters().size()), numMeters (meters), latencyIndex (numControls)
{
    // The minimum keeps a processor with no input bus at zero rounds.
    for (int i = 0; i < (sideChainInputs ? processor.getBusCount (true) : std::min (1, processor.getBusCount (true)));
         ++i)
        if (const auto* bus = processor.getBus (true, i))
            addBus (inputs, inputGroups, *bus, i == 0 ? "In" : bus->getName(), i == 0 ? "Input" : bus->getName(), true,
                    i > 0);
    for (int i = 0; i < processor.getBusCount (false); ++i)
        if (const auto* bus = processor.getBus (false, i))
            addBus (outputs, outputGroups, *bus, i == 0 ? "Out" : bus->getName(), i == 0 ? "Output" : bus->getName(),
                    false, false);
}
} // namespace lv2
