#include "Signals.h"
#include "compressor/processor/PluginProcessor.h"
#include "support/TestHelpers.h"

#include <benchmark/benchmark.h>

// processBlock of a prepared QF.8526 on stereo 48 kHz audio in 512-sample blocks, detecting from
// the programme (arg 0) or keyed from the side-chain bus (arg 1). "realtime" is seconds of audio
// per second of CPU.
static void ProcessorBlock (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    constexpr double rate = 48000.0;
    constexpr int block = 512, frames = 48000 * 2;
    const bool keyed = state.range (0) != 0;
    const auto left = bench::testSignal (rate, frames, 0), right = bench::testSignal (rate, frames, 1);

    QF8526Processor p;
    if (keyed)
        p.setBusesLayout ({ { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() },
                            { juce::AudioChannelSet::stereo() } });
    const auto set = [&] (const char* id, float v) { testsupport::setParam (p.getParameterTree(), id, v); };
    set ("thrA", -20.0f);
    set ("gthrA", 0.4f);
    set ("key", keyed ? 1.0f : 0.0f);
    p.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (p.getTotalNumInputChannels(), block);
    juce::MidiBuffer midi;
    int offset = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.copyFrom (c, 0, (c % 2 == 0 ? left : right).data() + offset, block);
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        offset = (offset + block) % (frames - block);
    }
    state.counters["realtime"] =
        benchmark::Counter (static_cast<double> (state.iterations()) * block / rate, benchmark::Counter::kIsRate);
}
BENCHMARK (ProcessorBlock)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
