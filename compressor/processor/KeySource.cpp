#include "PluginProcessor.h"

void QF8526Processor::setKeySource (const juce::String& name)
{
    if (chooseKeySource (name))
        reportLatency();
}

bool QF8526Processor::chooseKeySource (const juce::String& name)
{
    keySource = KeyInput::validName (name, kMaxKeySourceChars);
    keyInput.setName (keySource);
    if (sampleRate <= 0.0)
        return false; // prepareToPlay reports the latency
    keyFromBus.store (keySource.isNotEmpty());
    return true;
}

// A state restore is a host call: telling the host about the new latency from inside it makes
// some hosts restart the plug-in while they hold their own locks, so it is told afterwards.
void QF8526Processor::handleAsyncUpdate() { reportLatency(); }

void QF8526Processor::setKeyDelayMs (float ms) noexcept { keyDelayMs.store (juce::jlimit (0.0f, kMaxKeyDelayMs, ms)); }
