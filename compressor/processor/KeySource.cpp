#include "PluginProcessor.h"

#include <cmath>

void QF8526Processor::setKeySource (const juce::String& name)
{
    const auto previous = keySource;
    if (chooseKeySource (name))
        reportLatency();
    if (keySource != previous)
        settingChanged();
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

void QF8526Processor::setKeyDelayMs (float ms)
{
    const float clamped = juce::jlimit (0.0f, kMaxKeyDelayMs, ms);
    if (keyDelayMs.exchange (clamped) != clamped)
        settingChanged();
}

float QF8526Processor::getHeldKeyDelayMs() const noexcept
{
    return static_cast<float> (keybus::Reader::heldKeyDelayMs (keyDelayMs.load(), sampleRate, keyBusDelay));
}

void QF8526Processor::setUiScale (float scale)
{
    // The window sets its zoom on every resize, opening included, where its whole-pixel size
    // rounds the stored zoom: only a change beyond that is the user's.
    if (std::abs (uiScale.exchange (scale) - scale) > kUiScaleRounding)
        settingChanged();
}

// The host saves a project when it knows something changed; what is not a parameter it learns of
// only from this notice (and a restore, the host's own doing, sends none).
void QF8526Processor::settingChanged() { updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true)); }
