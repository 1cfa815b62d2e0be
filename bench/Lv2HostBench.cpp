#include "Signals.h"
#include "support/Lv2HostFeatures.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>
#include <vector>

// The built QF.8526 LV2 library in a block host: 48 kHz stereo in 512-sample blocks, unkeyed
// (first arg 0) or keyed from its side-chain ports (1), on the tone bursts (second arg 0) or
// music-like notes (1). Measures the host's run() calls, wrapper included; "realtime" is seconds
// of audio per second of CPU.
namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512, kFrames = 48000 * 2;
// Ports as the bundle describes them: the parameters (thrA first, the key switch last), the
// latency, the main inputs, the side-chain inputs, the outputs.
constexpr uint32_t kKeySwitch = 25, kLatency = 26, kFirstInput = 27, kFirstOutput = 31;
constexpr int kAudioInputs = 4;

} // namespace

static void Lv2HostRun (benchmark::State& state)
{
    const bool keyed = state.range (0) != 0;
    juce::DynamicLibrary library;
    if (! library.open (QF8526_LV2_BINARY))
    {
        state.SkipWithError ("cannot load the LV2 library");
        return;
    }
    auto* entry = reinterpret_cast<const LV2_Descriptor* (*) (uint32_t)> (library.getFunction ("lv2_descriptor"));
    const LV2_Descriptor* d = entry (0);
    const testsupport::Lv2HostFeatures host (kBlock); // the block length announced, as Ardour and jalv do
    LV2_Handle h = d->instantiate (d, kRate, "", host.features());

    // Every control at its default except the thresholds (-20 dBu, the first of each strip) and
    // the key switch.
    std::vector<float> controls{ -20.0f, 0.375f, 10.0f, 250.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 200.0f,
                                 0.0f,   0.375f, 10.0f, 250.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 200.0f,
                                 1.0f,   0.0f };
    controls[kKeySwitch] = keyed ? 1.0f : 0.0f;
    for (uint32_t i = 0; i < controls.size(); ++i)
        d->connect_port (h, i, &controls[i]);
    float latency = 0.0f;
    d->connect_port (h, kLatency, &latency);
    const auto kind = static_cast<int> (state.range (1));
    const auto left = bench::signal (kind, kRate, kFrames, 0), right = bench::signal (kind, kRate, kFrames, 1);
    std::vector<float> out[2]{ std::vector<float> (kBlock), std::vector<float> (kBlock) };
    d->activate (h);

    int offset = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < kAudioInputs; ++c)
            d->connect_port (h, kFirstInput + static_cast<uint32_t> (c),
                             const_cast<float*> ((c % 2 == 0 ? left : right).data() + offset));
        for (int c = 0; c < 2; ++c)
            d->connect_port (h, kFirstOutput + static_cast<uint32_t> (c), out[c].data());
        d->run (h, kBlock);
        benchmark::DoNotOptimize (out[0].data());
        offset = (offset + kBlock) % (kFrames - kBlock);
    }
    d->deactivate (h);
    d->cleanup (h);
    state.counters["realtime"] =
        benchmark::Counter (static_cast<double> (state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK (Lv2HostRun)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 0, 1 })->Unit (benchmark::kMicrosecond)->MinTime (2.0);
