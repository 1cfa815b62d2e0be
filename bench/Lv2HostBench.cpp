#include "Signals.h"
#include "support/Lv2HostFeatures.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>
#include <random>
#include <vector>

// The built QF.8526 LV2 library in a block host at 48 kHz stereo, announcing a nominal block of
// 512 samples as Ardour and jalv do. Measures the host's run() calls, wrapper included;
// "realtime" is seconds of audio per second of CPU.
namespace
{
constexpr double kRate = 48000.0;
constexpr int kNominalBlock = 512, kFrames = 48000 * 2;
// Ports as the bundle describes them: the parameters (thrA first, the key switch last), the
// latency, the main inputs, the side-chain inputs, the outputs.
constexpr uint32_t kKeySwitch = 25, kLatency = 26, kFirstInput = 27, kFirstOutput = 31;
constexpr int kAudioInputs = 4;

/** One instance with every control at its default except threshold A (-20 dBu; the link makes
    strip A drive both channels) and the key switch. */
class Compressor
{
public:
    Compressor (bool keyed, int signalKind)
        : left (bench::signal (signalKind, kRate, kFrames, 0)), right (bench::signal (signalKind, kRate, kFrames, 1))
    {
        if (! library.open (QF8526_LV2_BINARY))
            return;
        auto* entry = reinterpret_cast<const LV2_Descriptor* (*) (uint32_t)> (library.getFunction ("lv2_descriptor"));
        d = entry (0);
        h = d->instantiate (d, kRate, "", host.features());
        controls[kKeySwitch] = keyed ? 1.0f : 0.0f;
        for (uint32_t i = 0; i < controls.size(); ++i)
            d->connect_port (h, i, &controls[i]);
        d->connect_port (h, kLatency, &latency);
        d->activate (h);
    }
    ~Compressor()
    {
        if (h != nullptr)
        {
            d->deactivate (h);
            d->cleanup (h);
        }
    }

    bool loaded() const { return h != nullptr; }

    /** Runs the next n frames of the signal (at most kNominalBlock). */
    void run (int n)
    {
        if (offset + n > kFrames)
            offset = 0;
        for (int c = 0; c < kAudioInputs; ++c)
            d->connect_port (h, kFirstInput + static_cast<uint32_t> (c),
                             const_cast<float*> ((c % 2 == 0 ? left : right).data() + offset));
        for (int c = 0; c < 2; ++c)
            d->connect_port (h, kFirstOutput + static_cast<uint32_t> (c), out[c].data());
        d->run (h, static_cast<uint32_t> (n));
        benchmark::DoNotOptimize (out[0].data());
        offset += n;
    }

private:
    juce::DynamicLibrary library;
    const LV2_Descriptor* d = nullptr;
    LV2_Handle h = nullptr;
    const testsupport::Lv2HostFeatures host{ kNominalBlock };
    std::vector<float> controls{ -20.0f, 0.375f, 10.0f, 250.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 200.0f,
                                 0.0f,   0.375f, 10.0f, 250.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 200.0f,
                                 1.0f,   0.0f };
    float latency = 0.0f;
    const std::vector<float> left, right;
    std::vector<float> out[2]{ std::vector<float> (kNominalBlock), std::vector<float> (kNominalBlock) };
    int offset = 0;
};

void reportRealtime (benchmark::State& state, long long frames)
{
    state.counters["realtime"] = benchmark::Counter (static_cast<double> (frames) / kRate, benchmark::Counter::kIsRate);
}
} // namespace

// 512-sample blocks, unkeyed (first arg 0) or keyed from the side-chain ports (1), on the tone
// bursts (second arg 0) or music-like notes (1).
static void Lv2HostRun (benchmark::State& state)
{
    Compressor compressor (state.range (0) != 0, static_cast<int> (state.range (1)));
    if (! compressor.loaded())
        return state.SkipWithError ("cannot load the LV2 library");
    for (auto _ : state)
        compressor.run (kNominalBlock);
    reportRealtime (state, static_cast<long long> (state.iterations()) * kNominalBlock);
}
BENCHMARK (Lv2HostRun)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 0, 1 })->Unit (benchmark::kMicrosecond)->MinTime (2.0);

// Hosts split their cycles (automation points, loop ends, transport changes): unkeyed, music-like
// notes, in blocks of the argument's length, or of random lengths from 1 to 512 for 0.
static void Lv2BlockPattern (benchmark::State& state)
{
    Compressor compressor (false, 1);
    if (! compressor.loaded())
        return state.SkipWithError ("cannot load the LV2 library");
    const int fixed = static_cast<int> (state.range (0));
    std::mt19937 random (8526);
    std::uniform_int_distribution<int> length (1, kNominalBlock);
    long long frames = 0;
    for (auto _ : state)
    {
        // Each iteration is about one nominal block of audio, so that figures compare.
        for (int done = 0; done < kNominalBlock;)
        {
            const int n = fixed > 0 ? fixed : length (random);
            compressor.run (n);
            done += n;
            frames += n;
        }
    }
    reportRealtime (state, frames);
}
BENCHMARK (Lv2BlockPattern)->Arg (512)->Arg (64)->Arg (7)->Arg (1)->Arg (0)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
