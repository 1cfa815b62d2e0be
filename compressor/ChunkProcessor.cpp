/*
 * Processes one chunk of at most maxChunk samples: it picks the key, delays the programme if the
 * key comes from the bus, convolves, runs the engine at twice the rate and publishes the meters.
 * The key has to be copied out first, because the later steps overwrite the chunk. State such as
 * the ring position and the last key name carries over from one chunk to the next.
 */
#include "PluginProcessor.h"

#include <cstring>

namespace
{
constexpr int kKeyChannels = 2;
} // namespace

bool QF8526Processor::readKeyFromBus (const char* wanted, int n) noexcept
{
    keybus::ReadTiming timing;
    timing.sampleRate = sampleRate;
    timing.keyDelayMs = keyDelayMs.load (std::memory_order_relaxed);
    timing.keyBusDelay = keyBusDelay;
    timing.playPos = playPos;
    timing.playPosValid = playPosValid;
    return keyReader.read (wanted, n, timing, keyBuffer.getWritePointer (0), keyBuffer.getWritePointer (1));
}

void QF8526Processor::processChunk (juce::AudioBuffer<float>& chunk) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    const int n = chunk.getNumSamples();
    const int mainCh = getBus (true, 0) != nullptr ? getMainBusNumInputChannels() : 0;
    if (mainCh <= 0 || n <= 0)
        return;
    const int nMain = std::min (mainCh, 2);
    const bool keyOn = keySwitch->load (std::memory_order_relaxed) > 0.5f;

    char wanted[kKeyNameBytes];
    // The audio thread must not wait for setKeySource(). If the lock is taken, the name from the
    // previous chunk serves once more, and a new name arrives a chunk or more later.
    if (keyNameLock.tryEnter())
    {
        std::memcpy (wanted, keyName, sizeof (wanted));
        keyNameLock.exit();
    }
    else
        std::memcpy (wanted, keyNameSeen, sizeof (wanted));
    std::memcpy (keyNameSeen, wanted, sizeof (wanted));
    const bool senderWanted = wanted[0] != 0;

    bool hasKey = false;
    if (senderWanted)
    {
        // The last argument keeps the existing memory when it is large enough. As n never exceeds
        // the maxChunk used in prepareToPlay(), nothing is allocated here.
        keyBuffer.setSize (kKeyChannels, n, false, false, true);
        if (keyOn)
            hasKey = readKeyFromBus (wanted, n);
        else
            keyReader.detach();
    }
    else
    {
        keyReader.detach();
        const auto* sideChain = getBus (true, 1);
        const int scChannels = sideChain != nullptr ? sideChain->getNumberOfChannels() : 0;
        if (scChannels > 0)
        {
            keyBuffer.setSize (kKeyChannels, n, false, false, true);
            const int first = sideChain->getChannelIndexInProcessBlockBuffer (0);
            keyBuffer.copyFrom (0, 0, chunk, first, 0, n);
            // A stereo side chain gives min(2, 2) - 1 = 1, its second channel. A mono one gives 0,
            // so both key channels get the same signal.
            keyBuffer.copyFrom (1, 0, chunk, first + std::min (2, scChannels) - 1, 0, n);
            hasKey = true;
        }
    }
    keySignal.store (hasKey, std::memory_order_relaxed);
    keyFromBus.store (senderWanted, std::memory_order_relaxed);

    if (senderWanted)
    {
        // The programme waits keyBusDelay samples so that the key can be taken from the past.
        const int ringLength = keyBusDelayBuffer.getNumSamples();
        const int w0 = keyBusDelayPos;
        for (int c = 0; c < nMain; ++c)
        {
            float* programme = chunk.getWritePointer (c);
            float* ring = keyBusDelayBuffer.getWritePointer (c);
            int w = w0;
            // Adding ringLength keeps the index from going negative: with a delay of 512, a ring
            // of 1025 and w0 = 100, reading starts at 613.
            int r = (w0 - keyBusDelay + ringLength) % ringLength;
            for (int i = 0; i < n; ++i)
            {
                ring[w] = programme[i];
                programme[i] = ring[r];
                if (++w == ringLength)
                    w = 0;
                if (++r == ringLength)
                    r = 0;
            }
        }
        // The position moves once, after all channels, because each of them must start from the
        // same w0 to stay aligned.
        keyBusDelayPos = (w0 + n) % ringLength;
    }

    juce::dsp::AudioBlock<float> programme (chunk.getArrayOfWritePointers(), static_cast<size_t> (nMain),
                                            static_cast<size_t> (n));
    if (sampleRate > 0.0)
        convolution.process (juce::dsp::ProcessContextReplacing<float> (programme));

    a8526::Params p = readParams();
    // Without a key the engine gets a null pointer below, so the setting must not ask for one.
    if (! hasKey)
        p.key = false;
    engine.params = p;

    auto up = oversampler[0].processSamplesUp (programme);
    // These pointers lead into the oversampler's own storage. The engine changes it in place and
    // processSamplesDown() later reads it from there, so nothing else may use oversampler[0] in
    // between. In mono the second pointer is null.
    float* io[2] = { up.getChannelPointer (0), nMain > 1 ? up.getChannelPointer (1) : nullptr };
    const int upLength = static_cast<int> (up.getNumSamples());
    if (hasKey)
    {
        juce::dsp::AudioBlock<float> keyBlock (keyBuffer.getArrayOfWritePointers(), kKeyChannels,
                                               static_cast<size_t> (n));
        // The key has its own oversampler, which keeps its filter history and storage apart from
        // the programme's. It only goes up, as the key is never heard.
        auto keyUp = oversampler[1].processSamplesUp (keyBlock);
        const float* key[2] = { keyUp.getChannelPointer (0), keyUp.getChannelPointer (1) };
        engine.process (io, nMain, key, kKeyChannels, upLength);
    }
    else
        engine.process (io, nMain, nullptr, 0, upLength);

    if (sampleRate > 0.0)
        oversampler[0].processSamplesDown (programme);

    for (int k = 0; k < 2; ++k)
    {
        meterGrDb[k].store (engine.shownGrDb[k], std::memory_order_relaxed);
        meterInDb[k].store (engine.shownInDb[k], std::memory_order_relaxed);
        meterOutDb[k].store (engine.shownOutDb[k], std::memory_order_relaxed);
        meterGateGain[k].store (engine.shownGate[k], std::memory_order_relaxed);
    }

    // Output channels beyond the main inputs may still hold side-chain samples or leftovers, so
    // they are silenced. This must follow the key copy above.
    for (int c = mainCh; c < std::min (getTotalNumOutputChannels(), chunk.getNumChannels()); ++c)
        chunk.clear (c, 0, n);
}
