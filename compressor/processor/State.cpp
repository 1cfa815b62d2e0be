#include "PluginProcessor.h"

#include <cmath>
#include <optional>

namespace
{
const juce::Identifier kUiScale{ "uiScale" };
const juce::Identifier kKeySource{ "keySource" };
const juce::Identifier kKeyDelayMs{ "keyDelayMs" };
const juce::Identifier kParamValue{ "value" };

/** A numeric property, or nothing when it is absent or not a finite number. */
std::optional<double> finiteNumber (const juce::ValueTree& tree, const juce::Identifier& id)
{
    if (! tree.hasProperty (id))
        return std::nullopt;
    const double value = tree.getProperty (id);
    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}

/** A parameter value that is not a finite number is dropped, so the parameter takes its default. */
void dropNonFiniteValues (juce::ValueTree& tree)
{
    for (auto child : tree)
        if (child.hasProperty (kParamValue) && ! finiteNumber (child, kParamValue))
            child.removeProperty (kParamValue, nullptr);
}
} // namespace

void QF8526Processor::getStateInformation (juce::MemoryBlock& dest)
{
    auto state = apvts.copyState();
    state.setProperty (kUiScale, static_cast<double> (uiScale.load()), nullptr);
    state.setProperty (kKeySource, keySource, nullptr);
    state.setProperty (kKeyDelayMs, static_cast<double> (keyDelayMs.load()), nullptr);
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, dest);
}

void QF8526Processor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (const auto scale = finiteNumber (tree, kUiScale))
        uiScale.store (static_cast<float> (*scale));
    setKeySource (tree.getProperty (kKeySource).toString());
    setKeyDelayMs (static_cast<float> (finiteNumber (tree, kKeyDelayMs).value_or (0.0)));

    dropNonFiniteValues (tree);
    apvts.replaceState (tree);
}
