#pragma once
// The programme's way through the compressor: the fixed tone response at the host rate, then
// up to twice the rate (the key with it), the dynamics engine, and back down.

#include "ToneResponse.h"
#include "compressor/dsp/Engine.h"
#include "compressor/dsp/HalfBand.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

class ProgrammeChain
{
public:
    static constexpr int kChannels = 2;

    /** Puts the tone response for the rate in place, sizes everything for maxChunk samples and starts the
        engine on params. False when the tone response could not be set up (no FFT plan): the chain
        then leaves the programme as it is until a prepare succeeds. Message thread, never while
        processing. */
    bool prepare (double sampleRate, int maxChunk, const a8526::Params& params);

    /** Runs numChannels (1 or 2) channels of the programme in place; key is two channels of the
        same length, or null to detect from the programme. Audio thread; allocates nothing. */
    void process (juce::dsp::AudioBlock<float> programme, const float* const* key,
                  const a8526::Params& params) noexcept;

    /** Latency of the oversampling round trip in host samples. */
    int latency() const noexcept { return osLatency; }

    /** Taps of the tone response in use. */
    int toneResponseSize() const noexcept { return tone.size(); }

    const a8526::Display& display() const noexcept { return engine.display(); }

    /** The half-band filters up and down: the framework's equiripple design at its best quality. */
    static const std::vector<float>& upFilter();
    static const std::vector<float>& downFilter();

private:
    static constexpr int kUpChannels = 2 * kChannels; // the programme's, then the key's

    a8526::Engine engine;
    a8526::Upsampler2x up;
    a8526::Downsampler2x down;
    std::vector<float> doubled[kUpChannels]; // each channel at twice the rate
    ToneResponse tone;
    bool prepared = false;
    int osLatency = 0;
};
