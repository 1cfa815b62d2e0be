#include "Lv2BlockHost.h"
#include "Signals.h"
#include "Vst3BlockHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

// QF.8526's VST3 bundle against its LV2 bundle, both in this process, run in turns on the same
// programme with the same settings, so that what the machine does meanwhile falls on both: what a
// process call costs against the LV2 run of the same block. Counters: each one's real-time factor
// and the cost ratio, the VST3 time over the LV2 time.
namespace
{
constexpr double kRate = bench::Material::kRate;
constexpr int kSignalFrames = bench::Material::kFrames;
constexpr int kTurnFrames = 4096;

/** Runs a turn of blocks of n frames from frame at; the seconds it took. */
template <typename Host> double timedTurn (Host& host, int n, int at, std::vector<float> (&out)[2])
{
    const auto& p = bench::material();
    float* outputs[] = { out[0].data(), out[1].data() };
    const auto start = std::chrono::steady_clock::now();
    for (int done = 0; done < kTurnFrames; done += n)
    {
        const float* inputs[] = { p.channels[0].data() + at + done, p.channels[1].data() + at + done,
                                  p.channels[2].data() + at + done, p.channels[3].data() + at + done };
        host.run (inputs, outputs, n);
    }
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

// Arg: the block length, also the one announced.
static void Vst3AgainstLv2 (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    bench::Lv2BlockHost lv2 (bench::world(), QF8526_LV2_URI, kRate, n, { { "thrA", -20.0f }, { "link", 1.0f } });
    // QF_BENCH_VST3_BINARY names another build's VST3 library, as QF_BENCH_LV2_BUNDLE its LV2 bundle.
    const char* other = std::getenv ("QF_BENCH_VST3_BINARY");
    bench::Vst3BlockHost vst3 (other != nullptr ? other : QF8526_VST3_BINARY, kRate, n,
                               { { "thrA", "-20" }, { "link", "1" } });
    if (! lv2.loaded() || ! vst3.loaded())
        return state.SkipWithError ("cannot load QF.8526's LV2 or VST3 bundle");

    std::vector<float> out[2] = { std::vector<float> (8192), std::vector<float> (8192) };
    double lv2Seconds = 0.0, vst3Seconds = 0.0;
    long long frames = 0;
    int at = 0;
    for (auto _ : state)
    {
        if (at + kTurnFrames > kSignalFrames)
            at = 0;
        lv2Seconds += timedTurn (lv2, n, at, out);
        vst3Seconds += timedTurn (vst3, n, at, out);
        at += kTurnFrames;
        frames += kTurnFrames;
    }
    const double audio = static_cast<double> (frames) / kRate;
    state.counters["lv2_realtime"] = audio / lv2Seconds;
    state.counters["vst3_realtime"] = audio / vst3Seconds;
    state.counters["ratio"] = vst3Seconds / lv2Seconds;
}
BENCHMARK (Vst3AgainstLv2)
    ->ArgName ("block")
    ->Arg (16)
    ->Arg (64)
    ->Arg (512)
    ->Unit (benchmark::kMillisecond)
    ->MinTime (2.0);
