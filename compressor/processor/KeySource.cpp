#include "PluginProcessor.h"

void QF8526Processor::setKeySource (const juce::String& name)
{
    keySource = KeyInput::validName (name, kMaxKeySourceChars);
    keyInput.setName (keySource);

    if (sampleRate > 0.0)
    {
        keyFromBus.store (keySource.isNotEmpty());
        reportLatency();
    }
}

void QF8526Processor::setKeyDelayMs (float ms) noexcept { keyDelayMs.store (juce::jlimit (0.0f, kMaxKeyDelayMs, ms)); }
