#pragma once
// A fixed-capacity delay line for up to two channels, shared by the programme delay that waits
// for the key bus and by the host-bypass delay that keeps the reported latency.

#include <juce_audio_basics/juce_audio_basics.h>

class DelayRing
{
public:
    static constexpr int kChannels = 2;

    /** Sizes the ring for delays up to maxDelay samples and clears it. Message thread. */
    void prepare (int maxDelay);

    /** Delays the first numChannels channels of n samples in place by delay samples; leaves them
        untouched when the ring was never prepared for that delay. Audio thread; wait-free. */
    void process (float* const* channels, int numChannels, int n, int delay) noexcept;

    int capacity() const noexcept { return ring.getNumSamples() - 1; }

private:
    juce::AudioBuffer<float> ring;
    int writePos = 0;
};
