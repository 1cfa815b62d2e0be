#include "Lv2BlockHost.h"
#include "Signals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <string>

// A session's worth of instances as a DAW runs them: in each host period every instance is called
// once with the period's block. A DAW's load, and its x-runs, follow its worst period, so the
// figure is the worst period's cost over the mean one. The tone response's longest partitions
// recur every 4096 samples: periods are grouped by their place in that cycle and each place's
// median taken over many cycles, so the machine's own hiccups (which fall on single periods) do
// not count as the plug-in's. QF.8526 and LSP's stereo compressor run the same way in turns.
namespace
{
constexpr double kRate = 48000.0;
constexpr int kInstances = 32;
constexpr int kCycle = 4096; // samples: the longest partitions' period
constexpr int kSignalFrames = 48000 * 4;
constexpr double kTarget = 1.15; // the worst period over the mean one that a session should keep to

struct Session
{
    std::vector<std::unique_ptr<bench::Lv2BlockHost>> instances;
    std::vector<std::vector<double>> periodSeconds; // per place in the cycle, every cycle's cost

    Session (const std::string& uri, const std::map<std::string, float>& controls, int block)
        : periodSeconds (static_cast<size_t> (kCycle / block))
    {
        for (int i = 0; i < kInstances; ++i) // made and activated together, as a session loads
            instances.push_back (std::make_unique<bench::Lv2BlockHost> (bench::world(), uri, kRate, block, controls));
    }

    bool loaded() const
    {
        return std::all_of (instances.begin(), instances.end(), [] (const auto& i) { return i->loaded(); });
    }

    /** One cycle of periods, from frame `at` of the programme, each instance a little further on;
        recorded or not. */
    void runCycle (const std::vector<float> (&programme)[2], int block, int at, std::vector<float> (&out)[2],
                   bool record)
    {
        float* outputs[] = { out[0].data(), out[1].data() };
        for (size_t place = 0; place < periodSeconds.size(); ++place)
        {
            const auto start = std::chrono::steady_clock::now();
            for (size_t i = 0; i < instances.size(); ++i)
            {
                const auto from = static_cast<size_t> (at) + 97 * i;
                const float* inputs[] = { programme[0].data() + from, programme[1].data() + from, nullptr, nullptr };
                instances[i]->run (inputs, outputs, block);
            }
            if (record)
                periodSeconds[place].push_back (
                    std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
            at += block;
        }
    }

    /** Each place's median period cost. */
    std::vector<double> medians()
    {
        std::vector<double> result;
        for (auto& costs : periodSeconds)
        {
            auto middle = costs.begin() + static_cast<long> (costs.size() / 2);
            std::nth_element (costs.begin(), middle, costs.end());
            result.push_back (*middle);
        }
        return result;
    }
};

double mean (const std::vector<double>& v)
{
    return std::accumulate (v.begin(), v.end(), 0.0) / static_cast<double> (v.size());
}
double worst (const std::vector<double>& v) { return *std::max_element (v.begin(), v.end()); }
} // namespace

// Arg: the host's period in samples. Counters: each plug-in's worst period over its mean
// (qf_worst_over_mean, the target 1.15 or less; lsp_worst_over_mean), QF.8526's mean and worst
// period over LSP's (mean_ratio, worst_ratio), and QF.8526's worst period in microseconds.
static void WorstPeriod (benchmark::State& state)
{
    const int block = static_cast<int> (state.range (0));
    Session qf (QF8526_LV2_URI, { { "thrA", -20.0f }, { "link", 1.0f } }, block);
    Session lsp ("http://lsp-plug.in/plugins/lv2/compressor_stereo", {}, block);
    if (! qf.loaded() || ! lsp.loaded())
        return state.SkipWithError ("cannot load QF.8526 or LSP's compressor (is lsp-plugins-lv2 installed?)");

    const std::vector<float> programme[2] = { bench::musicSignal (kRate, kSignalFrames, 0),
                                              bench::musicSignal (kRate, kSignalFrames, 1) };
    std::vector<float> out[2] = { std::vector<float> (static_cast<size_t> (block)),
                                  std::vector<float> (static_cast<size_t> (block)) };
    int at = 0;
    for (auto _ : state)
    {
        if (at + 2 * kCycle + 97 * kInstances > kSignalFrames)
            at = 0;
        // Each turn's first cycle finds the caches holding the other plug-in's instances: it warms
        // them and is not counted.
        for (auto* session : { &qf, &lsp })
        {
            session->runCycle (programme, block, at, out, false);
            session->runCycle (programme, block, at + kCycle, out, true);
        }
        at += 2 * kCycle;
    }
    const auto qfPeriods = qf.medians(), lspPeriods = lsp.medians();
    state.counters["qf_worst_over_mean"] = worst (qfPeriods) / mean (qfPeriods);
    state.counters["lsp_worst_over_mean"] = worst (lspPeriods) / mean (lspPeriods);
    state.counters["mean_ratio"] = mean (qfPeriods) / mean (lspPeriods);
    state.counters["worst_ratio"] = worst (qfPeriods) / worst (lspPeriods);
    state.counters["qf_worst_us"] = 1e6 * worst (qfPeriods);
    state.SetLabel ("target: qf_worst_over_mean <= " + std::to_string (kTarget).substr (0, 4));
}
BENCHMARK (WorstPeriod)->Arg (64)->Arg (128)->Unit (benchmark::kMillisecond)->MinTime (3.0);
