#include "Signals.h"
#include "compressor/dsp/irdata.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

// The framework's parts of the compressor's chain on their own, on stereo 48 kHz audio in
// 512-sample blocks, so that the processor's figure can be split into its shares.
namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

juce::AudioBuffer<float> programme()
{
    const auto l = bench::testSignal (kRate, kBlock, 0), r = bench::testSignal (kRate, kBlock, 1);
    juce::AudioBuffer<float> b (2, kBlock);
    b.copyFrom (0, 0, l.data(), kBlock);
    b.copyFrom (1, 0, r.data(), kBlock);
    return b;
}

/** The compressor's oversampler: two channels, one half-band equiripple stage, best quality. */
std::unique_ptr<juce::dsp::Oversampling<float>> oversampler()
{
    auto os = std::make_unique<juce::dsp::Oversampling<float>> (
        2, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, true);
    os->initProcessing (kBlock);
    return os;
}

void reportRealtime (benchmark::State& state)
{
    state.counters["realtime"] =
        benchmark::Counter (static_cast<double> (state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}
} // namespace

static void ToneResponseConvolution (benchmark::State& state)
{
    juce::dsp::Convolution convolution;
    convolution.prepare ({ kRate, kBlock, 2 });
    juce::AudioBuffer<float> response (1, irdata::kTaps);
    response.copyFrom (0, 0, irdata::kIR[1], irdata::kTaps);
    convolution.loadImpulseResponse (std::move (response), kRate, juce::dsp::Convolution::Stereo::no,
                                     juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    auto buffer = programme();
    for (int i = 0; i < 200; ++i) // let the background loader swap the response in
    {
        juce::dsp::AudioBlock<float> block (buffer);
        convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
        juce::Thread::sleep (1);
    }
    for (auto _ : state)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealtime (state);
}
BENCHMARK (ToneResponseConvolution)->Unit (benchmark::kMicrosecond);

// The programme goes up and back down; the key only up (arg 1).
static void Oversampling (benchmark::State& state)
{
    const bool upOnly = state.range (0) != 0;
    auto os = oversampler();
    auto buffer = programme();
    for (auto _ : state)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        benchmark::DoNotOptimize (os->processSamplesUp (block).getChannelPointer (0));
        if (! upOnly)
            os->processSamplesDown (block);
    }
    reportRealtime (state);
}
BENCHMARK (Oversampling)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
