#include "PluginProcessor.h"

#include "border/StateBlob.h"

namespace
{
const juce::Identifier kUiScale{ "uiScale" };
const juce::Identifier kKeySource{ "keySource" };
const juce::Identifier kKeyDelayMs{ "keyDelayMs" };
const juce::Identifier kParamType{ "PARAM" };
const juce::Identifier kParamId{ "id" };
const juce::Identifier kParamValue{ "value" };
} // namespace

void QF8526Processor::getStateInformation (juce::MemoryBlock& dest) { writeState (dest, true); }

void QF8526Processor::getPresetState (juce::MemoryBlock& dest) { writeState (dest, false); }

void QF8526Processor::writeState (juce::MemoryBlock& dest, bool withZoom)
{
    auto state = apvts.copyState();
    if (withZoom)
        state.setProperty (kUiScale, static_cast<double> (uiScale.load()), nullptr);
    state.setProperty (kKeySource, keySource, nullptr);
    state.setProperty (kKeyDelayMs, static_cast<double> (keyDelayMs.load()), nullptr);
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, dest);
}

void QF8526Processor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = border::readXmlBlob (data, sizeInBytes, apvts.state.getType().toString());
    if (xml == nullptr)
        return;

    if (const auto scale = border::finiteAttribute (*xml, kUiScale.toString()))
        uiScale.store (juce::jlimit (kMinUiScale, kMaxUiScale, static_cast<float> (*scale)));
    // The latency changes with the delay, in this call: a render that starts right after the
    // restore is aligned. (The VST3 entry point tells the host after the restore returns.)
    if (chooseKeySource (xml->getStringAttribute (kKeySource)))
        reportLatency();
    keyDelayMs.store (
        juce::jlimit (0.0f, kMaxKeyDelayMs,
                      static_cast<float> (border::finiteAttribute (*xml, kKeyDelayMs.toString()).value_or (0.0))));
    apvts.replaceState (knownParameters (*xml));
}

juce::ValueTree QF8526Processor::knownParameters (const juce::XmlElement& xml) const
{
    // Only what the product knows is kept, in the blob's order, so that a hostile blob cannot make
    // every later save carry its baggage. A value that is not a finite number is dropped: the
    // parameter takes its default.
    juce::ValueTree clean (apvts.state.getType());
    for (const auto* child : xml.getChildWithTagNameIterator (kParamType.toString()))
    {
        const auto id = child->getStringAttribute (kParamId);
        if (apvts.getParameter (id) == nullptr || clean.getChildWithProperty (kParamId, id).isValid())
            continue;
        juce::ValueTree entry (kParamType);
        entry.setProperty (kParamId, id, nullptr);
        if (border::finiteAttribute (*child, kParamValue.toString()))
            entry.setProperty (kParamValue, child->getStringAttribute (kParamValue), nullptr);
        clean.appendChild (entry, nullptr);
    }
    return clean;
}
