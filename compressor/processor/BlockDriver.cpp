/*
 * Prepares the processor for a sample rate and feeds it host blocks in chunks of at most maxChunk
 * samples. prepareToPlay has to run first, because it sizes the delay lines and the key buffer
 * that the chunks use. A block reads the play head once and then runs its chunks in order, while a
 * bypassed block skips the chain and is only delayed by the current latency.
 */
#include "PluginProcessor.h"

void QF8526Processor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    const auto* mainIn = getBus (true, 0);
    mainChannels.store (mainIn != nullptr ? std::max (1, mainIn->getNumberOfChannels()) : 1);

    // Everything is sized for maxChunk, never for a block length below 1.
    maxChunk = std::clamp (samplesPerBlock, 1, kMaxChunk);
    keyBusDelay = maxChunk;
    sampleRate = newSampleRate;

    // A chain that could not be set up passes the programme unprocessed, with no latency, until
    // the next prepare succeeds; the host is told that latency below.
    chain.prepare (newSampleRate, maxChunk, readParams());
    keyInput.prepare (maxChunk);
    programmeDelay.prepare (keyBusDelay);
    // Leaves room for the bus delay even while the side chain is chosen, since the source can
    // change without another prepare.
    bypassDelay.prepare (chain.latency() + keyBusDelay);

    keyFromBus.store (keySource.isNotEmpty());
    reportLatency();
}

int QF8526Processor::currentLatency() const noexcept { return chain.latency() + (keyFromBus.load() ? keyBusDelay : 0); }

void QF8526Processor::reportLatency() { setLatencySamples (currentLatency()); }

void QF8526Processor::readPlayHead() noexcept
{
    playPosValid = false;
    playPos = 0;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto samples = position->getTimeInSamples(); samples.hasValue() && position->getIsPlaying())
            {
                playPos = *samples;
                playPosValid = true;
            }
}

void QF8526Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processedBlocks.fetch_add (1, std::memory_order_relaxed);
    readPlayHead();
    const int n = buffer.getNumSamples();
    if (n <= maxChunk)
    {
        processChunk (buffer);
        return;
    }
    for (int offset = 0; offset < n; offset += maxChunk)
    {
        // With maxChunk 512, a 1200-sample block runs as 512, 512 and 176. The view refers to the
        // host's own samples, so processing stays in place.
        const int length = std::min (n - offset, maxChunk);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset, length);
        processChunk (view);
        // Gives the next chunk's key read its own place on the timeline.
        playPos += length;
    }
}

void QF8526Processor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int channels = std::min (getMainBusNumInputChannels(), buffer.getNumChannels());
    bypassDelay.process (buffer.getArrayOfWritePointers(), channels, buffer.getNumSamples(), currentLatency());
}
