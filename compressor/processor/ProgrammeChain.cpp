#include "ProgrammeChain.h"

#include "compressor/dsp/ToneDesign.h"
#include "compressor/dsp/irdata.h"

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
    // The table's responses at their own rates; any other rate gets the curve designed for it,
    // since resampling a short minimum-phase response to a distant rate bends the curve.
    const int nearest = irdata::nearestRate (sampleRate);
    const bool onTable = irdata::kRates[static_cast<std::size_t> (nearest)] == sampleRate;
    const auto designed = onTable ? std::vector<float>{} : irdata::designResponse (sampleRate);
    juce::AudioBuffer<float> response (1, onTable ? irdata::kTaps : static_cast<int> (designed.size()));
    response.copyFrom (0, 0, onTable ? irdata::kIR[nearest] : designed.data(), response.getNumSamples());

    // Loaded before preparing: preparing runs the queued load itself, so the response is in
    // place from the first sample (a load queued after it would arrive from the framework's
    // background thread at some point into the render).
    convolution.reset();
    convolution.loadImpulseResponse (std::move (response), sampleRate, juce::dsp::Convolution::Stereo::no,
                                     juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    convolution.prepare ({ sampleRate, static_cast<juce::uint32> (maxChunk), kChannels });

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
    convolution.process (juce::dsp::ProcessContextReplacing<float> (programme));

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
