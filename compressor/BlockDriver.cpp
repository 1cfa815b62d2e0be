/*
 * Sizes the whole signal chain for the host's block length, then feeds host blocks to
 * processChunk() in pieces that fit. prepareToPlay() sets maxChunk first, since the buffers, the
 * key delay and the reported latency derive from it. The bypass path delays the input by that same
 * latency, so the host's compensation still fits.
 */
#include "PluginProcessor.h"

#include "irdata.h"

#include <cmath>

namespace
{
constexpr int kChannels = 2;
constexpr double kPeakReleaseS = 0.008;
} // namespace

void QF8526Processor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    const auto* mainIn = getBus (true, 0);
    mainChannels.store (mainIn != nullptr ? std::max (1, mainIn->getNumberOfChannels()) : 1);
    maxChunk = samplesPerBlock < 2 ? 1 : samplesPerBlock;

    // Everything below is sized for maxChunk, never for a block length below 1.
    const int rate = irdata::nearestRate (newSampleRate);
    juce::AudioBuffer<float> response (1, irdata::kTaps);
    response.copyFrom (0, 0, irdata::kIR[rate], irdata::kTaps);
    convolution.reset();
    convolution.prepare ({ newSampleRate, static_cast<juce::uint32> (maxChunk), kChannels });
    // No trimming and no normalising: the response is used at its stored length and level.
    convolution.loadImpulseResponse (std::move (response), irdata::kRates[static_cast<std::size_t> (rate)],
                                     juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                     juce::dsp::Convolution::Normalise::no);

    for (auto& os : oversampler)
    {
        os.reset();
        os.initProcessing (static_cast<size_t> (maxChunk));
    }
    keyBuffer.setSize (kChannels, maxChunk);

    engine.sampleRate = 2.0 * newSampleRate;
    // At 48 kHz the engine runs at 96 kHz, so 8 ms is 768 samples and the factor is exp(-1/768),
    // about 0.9987.
    engine.peakRelease = std::exp (-1.0 / (2.0 * newSampleRate * kPeakReleaseS));
    engine.reset();
    engine.params = readParams();
    engine.reset();

    osLatency = static_cast<int> (std::lround (oversampler[0].getLatencyInSamples()));
    // The key delay is one full chunk, so a larger host block also means more latency when a bus
    // key is chosen.
    keyBusDelay = maxChunk;
    sampleRate = newSampleRate;

    keyBusDelayBuffer.setSize (kChannels, 2 * keyBusDelay + 1);
    keyBusDelayBuffer.clear();
    keyBusDelayPos = 0;
    bypassDelayBuffer.setSize (kChannels, osLatency + keyBusDelay + 1);
    bypassDelayBuffer.clear();
    bypassDelayPos = 0;

    // reportLatency() reads keyFromBus, osLatency and keyBusDelay, so all three must be set before
    // it runs.
    keyFromBus.store (keySource.isNotEmpty());
    reportLatency();
}

void QF8526Processor::reportLatency() { setLatencySamples (osLatency + (keyFromBus.load() ? keyBusDelay : 0)); }

void QF8526Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    playPosValid = false;
    playPos = 0;
    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            if (const auto samples = position->getTimeInSamples(); samples.hasValue() && position->getIsPlaying())
            {
                playPos = *samples;
                playPosValid = true;
            }
        }
    }

    const int n = buffer.getNumSamples();
    if (n <= maxChunk)
    {
        processChunk (buffer);
        return;
    }
    // With maxChunk 512, a block of 1200 samples becomes 512, 512 and 176. Each view points into
    // the host's own memory, so processing it changes the block in place, and playPos moves on so
    // that every piece has its own position.
    for (int offset = 0; offset < n; offset += maxChunk)
    {
        const int length = std::min (n - offset, maxChunk);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset, length);
        processChunk (view);
        playPos += length;
    }
}

void QF8526Processor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int latency = osLatency + (keyFromBus.load() ? keyBusDelay : 0);
    const int channels = std::min (getMainBusNumInputChannels(), buffer.getNumChannels());
    const int n = buffer.getNumSamples();
    // A latency of 0 needs no delay and would make the modulo below divide by zero. Before
    // prepareToPlay() has sized the ring, the audio passes unchanged.
    if (n <= 0 || latency == 0 || bypassDelayBuffer.getNumSamples() <= latency)
        return;

    int d = bypassDelayPos;
    for (int i = 0; i < n; ++i)
    {
        // The swap hands out the old sample and stores the new one in one step. With a latency of
        // 3, the sample stored in slot 0 comes back three samples later, when d is 0 again.
        for (int c = 0; c < std::min (channels, kChannels); ++c)
            std::swap (buffer.getWritePointer (c)[i], bypassDelayBuffer.getWritePointer (c)[d]);
        d = (d + 1) % latency;
    }
    bypassDelayPos = d;
}
