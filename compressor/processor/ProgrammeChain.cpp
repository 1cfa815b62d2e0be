#include "ProgrammeChain.h"


namespace
{
using Oversampler = juce::dsp::Oversampling<float>;
constexpr size_t kOversamplerChannels = 2;
} // namespace

ProgrammeChain::ProgrammeChain()
    : oversampler{ { kOversamplerChannels, 1, Oversampler::filterHalfBandFIREquiripple, true, true },
                   { kOversamplerChannels, 1, Oversampler::filterHalfBandFIREquiripple, true, true } }
{
}

void ProgrammeChain::prepare (double sampleRate, int maxChunk, const a8526::Params& params)
{
    tone.prepare (sampleRate, maxChunk);

    for (auto& os : oversampler)
    {
        os.reset();
        os.initProcessing (static_cast<size_t> (maxChunk));
    }
    osLatency = static_cast<int> (std::lround (oversampler[0].getLatencyInSamples()));

    engine.prepare (2.0 * sampleRate);
    engine.setParams (params);
    engine.reset();
    prepared = true;
}

void ProgrammeChain::process (juce::dsp::AudioBlock<float> programme, const float* const* key,
                              const a8526::Params& params) noexcept
{
    if (! prepared)
        return; // a host that processes before preparing hears the programme as it is
    const int channels = static_cast<int> (programme.getNumChannels());
    tone.process (programme);

    engine.setParams (params);
    auto up = oversampler[0].processSamplesUp (programme);
    float* io[2] = { up.getChannelPointer (0), channels > 1 ? up.getChannelPointer (1) : nullptr };
    const int upLength = static_cast<int> (up.getNumSamples());
    if (key != nullptr)
    {
        juce::dsp::AudioBlock<const float> keyBlock (key, kChannels, programme.getNumSamples());
        auto keyUp = oversampler[1].processSamplesUp (keyBlock);
        const float* keyUpChannels[2] = { keyUp.getChannelPointer (0), keyUp.getChannelPointer (1) };
        engine.process (io, channels, keyUpChannels, kChannels, upLength);
    }
    else
        engine.process (io, channels, nullptr, 0, upLength);

    oversampler[0].processSamplesDown (programme);
}
