#include "ProgrammeChain.h"

namespace
{
/** A half-band filter as the framework's 2× equiripple stage designs it at its best quality. */
std::vector<float> halfBand (float transitionWidth, float stopbandDb)
{
    const auto design =
        juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopbandDb);
    const float* taps = design->getRawCoefficients();
    return { taps, taps + design->getFilterOrder() + 1 };
}
} // namespace

// The framework's stage for one 2× step: half the transition width of a later step, and its
// stop-band gains at their starting values (the widths are computed as it computes them).
const std::vector<float>& ProgrammeChain::upFilter()
{
    static const auto taps = halfBand (0.10f * 0.5f, -90.0f);
    return taps;
}

const std::vector<float>& ProgrammeChain::downFilter()
{
    static const auto taps = halfBand (0.12f * 0.5f, -75.0f);
    return taps;
}

bool ProgrammeChain::prepare (double sampleRate, int maxChunk, const a8526::Params& params)
{
    prepared = false;
    osLatency = 0; // what passes unprocessed is not late
    if (! tone.prepare (sampleRate))
        return false;

    up.prepare (upFilter(), kUpChannels, maxChunk);
    down.prepare (downFilter(), kChannels, maxChunk);
    for (auto& channel : doubled)
        channel.assign (2 * static_cast<size_t> (maxChunk), 0.0f);
    // Both filters' centres at the doubled rate, in host samples: a whole number for these designs.
    osLatency = (up.latency() + down.latency()) / 2;

    engine.prepare (2.0 * sampleRate);
    engine.setParams (params);
    engine.reset();
    prepared = true;
    return true;
}

void ProgrammeChain::process (juce::dsp::AudioBlock<float> programme, const float* const* key,
                              const a8526::Params& params) noexcept
{
    if (! prepared)
        return; // a host that processes before a prepare succeeded hears the programme as it is
    const int channels = static_cast<int> (programme.getNumChannels());
    const int n = static_cast<int> (programme.getNumSamples());
    tone.process (programme);

    engine.setParams (params);
    // The key is taken up with the programme; its lines wait while the detectors do not hear it.
    const float* in[kUpChannels] = { programme.getChannelPointer (0),
                                     channels > 1 ? programme.getChannelPointer (1) : nullptr,
                                     key != nullptr ? key[0] : nullptr, key != nullptr ? key[1] : nullptr };
    float* out[kUpChannels] = { doubled[0].data(), doubled[1].data(), doubled[2].data(), doubled[3].data() };
    up.process (in, out, kUpChannels, n);

    float* io[2] = { out[0], channels > 1 ? out[1] : nullptr };
    const float* keyUp[2] = { out[2], out[3] };
    engine.process (io, channels, key != nullptr ? keyUp : nullptr, key != nullptr ? kChannels : 0, 2 * n);

    float* result[kChannels] = { programme.getChannelPointer (0),
                                 channels > 1 ? programme.getChannelPointer (1) : nullptr };
    down.process (io, result, channels, n);
}
