#include "Signals.h"
#include "compressor/processor/ProgrammeChain.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

// The parts of the compressor's chain on their own, on stereo 48 kHz audio in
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

void reportRealtime (benchmark::State& state)
{
    state.counters["realtime"] =
        benchmark::Counter (static_cast<double> (state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}
} // namespace

// The tone response in blocks of the argument's length.
static void ToneResponseParts (benchmark::State& state)
{
    const int length = static_cast<int> (state.range (0));
    ToneResponse tone;
    tone.prepare (kRate);
    const auto input = programme();
    auto buffer = input;
    const juce::ScopedNoDenormals noDenormals; // as the processor runs it
    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        juce::dsp::AudioBlock<float> block (buffer);
        for (int offset = 0; offset < kBlock; offset += length)
            tone.process (block.getSubBlock (static_cast<size_t> (offset), static_cast<size_t> (length)));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealtime (state);
}
BENCHMARK (ToneResponseParts)->Arg (512)->Arg (64)->Arg (8)->Arg (1)->Unit (benchmark::kMicrosecond);

// The programme goes up and back down; the key only up (arg 1).
static void Oversampling (benchmark::State& state)
{
    const bool upOnly = state.range (0) != 0;
    a8526::Upsampler2x up;
    a8526::Downsampler2x down;
    up.prepare (ProgrammeChain::upFilter(), 2, kBlock);
    down.prepare (ProgrammeChain::downFilter(), 2, kBlock);
    auto buffer = programme();
    std::vector<float> doubled[2] = { std::vector<float> (2 * kBlock), std::vector<float> (2 * kBlock) };
    float* twice[] = { doubled[0].data(), doubled[1].data() };
    for (auto _ : state)
    {
        up.process (buffer.getArrayOfReadPointers(), twice, 2, kBlock);
        benchmark::DoNotOptimize (twice[0]);
        if (! upOnly)
            down.process (twice, buffer.getArrayOfWritePointers(), 2, kBlock);
    }
    reportRealtime (state);
}
BENCHMARK (Oversampling)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
