#include "PluginProcessor.h"

keybus::ReadTiming QF8526Processor::readTiming() const noexcept
{
    keybus::ReadTiming timing;
    timing.sampleRate = sampleRate;
    timing.keyDelayMs = keyDelayMs.load (std::memory_order_relaxed);
    timing.keyBusDelay = keyBusDelay;
    timing.playPos = playPos;
    timing.playPosValid = playPosValid;
    return timing;
}

void QF8526Processor::processChunk (juce::AudioBuffer<float>& chunk) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    const int n = chunk.getNumSamples();
    const int mainCh = getBus (true, 0) != nullptr ? getMainBusNumInputChannels() : 0;
    if (mainCh <= 0 || n <= 0)
        return;
    const int nMain = std::min (mainCh, ProgrammeChain::kChannels);
    guardProgramme (chunk, nMain);

    const bool keyOn = keySwitch->getValue() > 0.5f;
    const auto key = keyInput.fetch (chunk, getBus (true, 1), keyOn, readTiming());
    keySignal.store (key.present, std::memory_order_relaxed);
    keyFromBus.store (key.fromBus, std::memory_order_relaxed);

    // The programme waits keyBusDelay samples so that the key can be taken from the past.
    if (key.fromBus)
        programmeDelay.process (chunk.getArrayOfWritePointers(), nMain, n, keyBusDelay);

    a8526::Params params = readParams();
    params.key = params.key && key.present;
    // The key is oversampled only while the detectors listen to it.
    chain.process ({ chunk.getArrayOfWritePointers(), static_cast<size_t> (nMain), static_cast<size_t> (n) },
                   params.key ? keyInput.channels() : nullptr, params);
    publishMeters();

    for (int c = mainCh; c < std::min (getTotalNumOutputChannels(), chunk.getNumChannels()); ++c)
        chunk.clear (c, 0, n);
}

void QF8526Processor::guardProgramme (juce::AudioBuffer<float>& chunk, int channels) noexcept
{
    // A faulty plug-in upstream can send anything; the tone response and oversamplers must
    // never be fed a value that would leave their state non-finite.
    constexpr float kCeiling = 1000.0f; // +60 dBFS
    for (int c = 0; c < channels; ++c)
    {
        float* samples = chunk.getWritePointer (c);
        for (int i = 0; i < chunk.getNumSamples(); ++i)
            samples[i] = std::isfinite (samples[i]) ? std::clamp (samples[i], -kCeiling, kCeiling) : 0.0f;
    }
}

void QF8526Processor::publishMeters() noexcept
{
    const auto& shown = chain.display();
    for (int k = 0; k < 2; ++k)
    {
        meterGrDb[k].store (shown.grDb[k], std::memory_order_relaxed);
        meterInDb[k].store (shown.inDb[k], std::memory_order_relaxed);
        meterOutDb[k].store (shown.outDb[k], std::memory_order_relaxed);
        meterGateGain[k].store (shown.gate[k], std::memory_order_relaxed);
    }
}
