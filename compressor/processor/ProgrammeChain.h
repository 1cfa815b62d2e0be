#pragma once
// The programme's way through the compressor: the fixed tone response at the host rate, then
// up to twice the rate (the key with it), the dynamics engine, and back down.

#include "ToneResponse.h"
#include "compressor/dsp/Engine.h"

#include <juce_dsp/juce_dsp.h>

class ProgrammeChain
{
public:
    static constexpr int kChannels = 2;

    ProgrammeChain();

    /** Puts the tone response for the rate in place, sizes everything for maxChunk samples and starts the
        engine on params. Message thread, never while processing. */
    void prepare (double sampleRate, int maxChunk, const a8526::Params& params);

    /** Runs numChannels (1 or 2) channels of the programme in place; key is two channels of the
        same length, or null to detect from the programme. Audio thread; allocates nothing. */
    void process (juce::dsp::AudioBlock<float> programme, const float* const* key,
                  const a8526::Params& params) noexcept;

    /** Latency of the oversampling round trip in host samples. */
    int latency() const noexcept { return osLatency; }

    /** Taps of the tone response in use. */
    int toneResponseSize() const noexcept { return tone.size(); }

    const a8526::Display& display() const noexcept { return engine.display(); }

private:
    a8526::Engine engine;
    juce::dsp::Oversampling<float> oversampler[2];
    ToneResponse tone;
    bool prepared = false;
    int osLatency = 0;
};
