#include "Signals.h"
#include "compressor/dsp/Engine.h"

#include <benchmark/benchmark.h>

// Engine::process on stereo audio at 96 kHz (the doubled rate of 48 kHz) in 1024-sample blocks,
// gate and link on, on the tone bursts (arg 0) or music-like notes (arg 1). "realtime" is seconds
// of audio per second of CPU.
static void EngineProcess (benchmark::State& state)
{
    constexpr double rate = 96000.0;
    constexpr int block = 1024, seconds = 2, frames = static_cast<int> (rate) * seconds;
    const auto kind = static_cast<int> (state.range (0));
    const auto left = bench::signal (kind, rate, frames, 0), right = bench::signal (kind, rate, frames, 1);
    std::vector<float> l (block), r (block);

    a8526::Engine engine;
    engine.prepare (rate);
    a8526::Params params;
    params.link = true;
    for (auto& c : params.ch)
    {
        c.thresholdDbu = -20.0;
        c.ratioPos = 0.5;
        c.gateOn = true;
        c.gateThresholdDbu = -50.0;
    }
    engine.setParams (params);
    engine.reset();

    int offset = 0;
    for (auto _ : state)
    {
        std::copy_n (left.begin() + offset, block, l.begin());
        std::copy_n (right.begin() + offset, block, r.begin());
        float* io[2] = { l.data(), r.data() };
        engine.process (io, 2, nullptr, 0, block);
        benchmark::DoNotOptimize (l.data());
        offset = (offset + block) % (frames - block);
    }
    state.counters["realtime"] =
        benchmark::Counter (static_cast<double> (state.iterations()) * block / rate, benchmark::Counter::kIsRate);
}
BENCHMARK (EngineProcess)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
