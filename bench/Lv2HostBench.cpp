#include "Lv2BlockHost.h"
#include "Signals.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

// The built QF.8526 LV2 library in a block host at 48 kHz stereo, announcing a nominal block of
// 512 samples as Ardour and jalv do. Measures the host's run() calls, wrapper included;
// "realtime" is seconds of audio per second of CPU.
namespace
{
constexpr double kRate = 48000.0;
constexpr int kNominalBlock = 512, kFrames = 48000 * 2;

/** One instance with every control at its default except threshold A (-20 dBu; the link makes
    strip A drive both channels) and the key switch; the side-chain hears the programme. */
class Compressor
{
public:
    Compressor (bool keyed, int signalKind)
        : host (bench::world(), QF8526_LV2_URI, kRate, kNominalBlock,
                { { "thrA", -20.0f }, { "link", 1.0f }, { "key", keyed ? 1.0f : 0.0f } }),
          left (bench::signal (signalKind, kRate, kFrames, 0)), right (bench::signal (signalKind, kRate, kFrames, 1))
    {
    }

    bool loaded() const { return host.loaded(); }

    /** Runs the next n frames of the signal (at most kNominalBlock). */
    void run (int n)
    {
        if (offset + n > kFrames)
            offset = 0;
        const float* inputs[] = { left.data() + offset, right.data() + offset, left.data() + offset,
                                  right.data() + offset };
        float* outputs[] = { out[0].data(), out[1].data() };
        host.run (inputs, outputs, n);
        benchmark::DoNotOptimize (out[0].data());
        offset += n;
    }

private:
    bench::Lv2BlockHost host;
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
BENCHMARK (Lv2HostRun)
    ->Args ({ 0, 0 })
    ->Args ({ 1, 0 })
    ->Args ({ 0, 1 })
    ->Unit (benchmark::kMicrosecond)
    ->MinTime (2.0);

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
BENCHMARK (Lv2BlockPattern)
    ->Arg (512)
    ->Arg (64)
    ->Arg (7)
    ->Arg (1)
    ->Arg (0)
    ->Unit (benchmark::kMicrosecond)
    ->MinTime (2.0);
