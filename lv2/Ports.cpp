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

void addBus (std::vector<AudioPort>& ports, const juce::AudioProcessor::Bus& bus, const juce::String& name,
             bool optional)
{
    const auto set = bus.getDefaultLayout();
    for (int c = 0; c < set.size(); ++c)
    {
        const auto portName = channelName (name, set, c);
        ports.push_back ({ portName.toLowerCase().replaceCharacter (' ', '_'), portName, optional });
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
    return juce::jlimit (0.0f, 1.0f, plain);
}

Ports::Ports (const juce::AudioProcessor& processor, int meters)
    : numControls (processor.getParameters().size()), numMeters (meters), latencyIndex (numControls)
{
    for (int i = 0; i < processor.getBusCount (true); ++i)
        if (const auto* bus = processor.getBus (true, i))
            addBus (inputs, *bus, i == 0 ? "In" : bus->getName(), i > 0);
    for (int i = 0; i < processor.getBusCount (false); ++i)
        if (const auto* bus = processor.getBus (false, i))
            addBus (outputs, *bus, i == 0 ? "Out" : bus->getName(), false);
}
} // namespace lv2
