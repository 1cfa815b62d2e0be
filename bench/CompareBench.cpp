#include "Lv2BlockHost.h"
#include "Signals.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <malloc.h>
#include <random>
#include <thread>
#include <unistd.h>

// QF.8526 against LSP's stereo compressor (Debian's lsp-plugins-lv2), both loaded by the same
// block host in the same process and run in turns on the same music-like programme, so that what
// the machine does meanwhile falls on both. Counters: each one's real-time factor (seconds of
// audio per second spent in run()) and the cost ratio, QF's time over LSP's.
namespace
{
constexpr double kRate = bench::Material::kRate;
constexpr int kSignalFrames = bench::Material::kFrames;
// Each turn runs about this many frames of one plug-in, then the same of the other.
constexpr int kTurnFrames = 4096;
const char* const kLspCompressor = "http://lsp-plug.in/plugins/lv2/compressor_stereo";
const char* const kLspKeyedCompressor = "http://lsp-plug.in/plugins/lv2/sc_compressor_stereo";
constexpr int kLspExternalSideChain = 2;

/** QF.8526 as the other benchmarks set it: threshold A at -20 dBu, strips linked. */
std::map<std::string, float> qfControls (bool keyed)
{
    return { { "thrA", -20.0f }, { "link", 1.0f }, { "key", keyed ? 1.0f : 0.0f } };
}

/** Block lengths for a turn: fixed, or random from 1 to 512 for 0. */
std::vector<int> turnLengths (int fixed, std::mt19937& random)
{
    std::uniform_int_distribution<int> length (1, 512);
    std::vector<int> lengths;
    for (int done = 0; done < kTurnFrames;)
        done += lengths.emplace_back (fixed > 0 ? fixed : length (random));
    return lengths;
}

/** Runs host over the lengths from frame `at` of the material; the seconds it took. */
double timedTurn (bench::Lv2BlockHost& host, const std::vector<int>& lengths, int at, std::vector<float> (&out)[2])
{
    const auto& m = bench::material();
    float* outputs[] = { out[0].data(), out[1].data() };
    const auto start = std::chrono::steady_clock::now();
    for (const int n : lengths)
    {
        const float* inputs[] = { m.channels[0].data() + at, m.channels[1].data() + at, m.channels[2].data() + at,
                                  m.channels[3].data() + at };
        host.run (inputs, outputs, n);
        at += n;
    }
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

// Args: block length (0: random 1 to 512), the nominal block the host announces, keyed (1: from
// the side-chain inputs, against LSP's side-chain compressor fed the same key).
static void CostAgainstLsp (benchmark::State& state)
{
    const int fixed = static_cast<int> (state.range (0)), announced = static_cast<int> (state.range (1));
    const bool keyed = state.range (2) != 0;
    bench::Lv2BlockHost qf (bench::world(), QF8526_LV2_URI, kRate, announced, qfControls (keyed));
    bench::Lv2BlockHost lsp (bench::world(), keyed ? kLspKeyedCompressor : kLspCompressor, kRate, announced,
                             keyed ? std::map<std::string, float>{ { "sct", kLspExternalSideChain } }
                                   : std::map<std::string, float>{});
    if (! qf.loaded() || ! lsp.loaded())
        return state.SkipWithError ("cannot load QF.8526 or LSP's compressor (is lsp-plugins-lv2 installed?)");

    std::vector<float> out[2] = { std::vector<float> (8192), std::vector<float> (8192) };
    std::mt19937 random (8526);
    double qfSeconds = 0.0, lspSeconds = 0.0;
    long long frames = 0;
    int at = 0;
    for (auto _ : state)
    {
        const auto lengths = turnLengths (fixed, random);
        int turn = 0;
        for (const int n : lengths)
            turn += n;
        if (at + turn > kSignalFrames)
            at = 0;
        qfSeconds += timedTurn (qf, lengths, at, out);
        lspSeconds += timedTurn (lsp, lengths, at, out);
        at += turn;
        frames += turn;
    }
    const double audio = static_cast<double> (frames) / kRate;
    state.counters["qf_realtime"] = audio / qfSeconds;
    state.counters["lsp_realtime"] = audio / lspSeconds;
    state.counters["ratio"] = qfSeconds / lspSeconds;
}
BENCHMARK (CostAgainstLsp)
    ->ArgNames ({ "block", "announced", "keyed" })
    ->Args ({ 16, 16, 0 })
    ->Args ({ 64, 64, 0 })
    ->Args ({ 512, 512, 0 })
    ->Args ({ 2048, 2048, 0 })
    ->Args ({ 1, 512, 0 })
    ->Args ({ 7, 512, 0 })
    ->Args ({ 64, 512, 0 })
    ->Args ({ 0, 512, 0 })
    ->Args ({ 1, 1, 0 })
    ->Args ({ 512, 512, 1 })
    ->Unit (benchmark::kMillisecond)
    ->MinTime (2.0);

namespace
{
/** Bytes the process's heap has handed out and not taken back (what resident memory would show,
    without the pages earlier benchmarks freed and the heap kept). */
double heapBytes()
{
    const auto info = mallinfo2();
    return static_cast<double> (info.uordblks + info.hblkhd);
}
} // namespace

// Bringing instances up one after another, as a session loads: instantiate, activate and a first
// 512-frame run each; the first instance in the process, then the mean of each further one, in
// milliseconds; the memory each further instance takes, in MB. Args: rate, 0 for QF.8526 or 1 for
// LSP's compressor.
static void BringUp (benchmark::State& state)
{
    constexpr int kInstances = 16;
    const double rate = static_cast<double> (state.range (0));
    const std::string uri = state.range (1) == 0 ? QF8526_LV2_URI : kLspCompressor;
    const auto& m = bench::material();
    std::vector<float> out[2] = { std::vector<float> (512), std::vector<float> (512) };
    float* outputs[] = { out[0].data(), out[1].data() };
    const float* inputs[] = { m.channels[0].data(), m.channels[1].data(), m.channels[2].data(), m.channels[3].data() };
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<bench::Lv2BlockHost>> hosts;
        double first = 0.0, further = 0.0, memoryAfterFirst = 0.0;
        for (int i = 0; i < kInstances; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            hosts.push_back (std::make_unique<bench::Lv2BlockHost> (bench::world(), uri, rate, 512));
            hosts.back()->run (inputs, outputs, 512);
            const double ms =
                std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
            (i == 0 ? first : further) += ms;
            if (i == 0)
                memoryAfterFirst = heapBytes();
        }
        state.counters["first_ms"] = first;
        state.counters["further_ms"] = further / (kInstances - 1);
        state.counters["MB_each"] = (heapBytes() - memoryAfterFirst) / (kInstances - 1) / 1e6;
    }
}
BENCHMARK (BringUp)
    ->ArgNames ({ "rate", "lsp" })
    ->Args ({ 48000, 0 })
    ->Args ({ 32000, 0 })
    ->Args ({ 48000, 1 })
    ->Args ({ 32000, 1 })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

namespace
{
/** CPU seconds this process has used, all threads. */
double processCpuSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

int threadCount()
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("Threads:", 0) == 0)
            return std::stoi (line.substr (8));
    return -1;
}
} // namespace

// 32 instances of QF.8526 activated and run once, then left alone while the host sleeps, as a
// session's plug-ins are while the transport is stopped: the share of one core the process uses
// meanwhile (in percent) and the threads it has.
static void IdleInstances (benchmark::State& state)
{
    constexpr int kInstances = 32;
    constexpr auto kIdle = std::chrono::seconds (5);
    const auto& m = bench::material();
    std::vector<float> out[2] = { std::vector<float> (512), std::vector<float> (512) };
    float* outputs[] = { out[0].data(), out[1].data() };
    const float* inputs[] = { m.channels[0].data(), m.channels[1].data(), m.channels[2].data(), m.channels[3].data() };
    const int threadsBefore = threadCount();
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<bench::Lv2BlockHost>> hosts;
        for (int i = 0; i < kInstances; ++i)
        {
            hosts.push_back (std::make_unique<bench::Lv2BlockHost> (bench::world(), QF8526_LV2_URI, kRate, 512));
            hosts.back()->run (inputs, outputs, 512);
        }
        std::this_thread::sleep_for (std::chrono::seconds (1)); // bring-up's own work settles
        const double cpuBefore = processCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for (kIdle);
        const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallBefore).count();
        state.counters["idle_core_percent"] = 100.0 * (processCpuSeconds() - cpuBefore) / wall;
        state.counters["threads_added"] = threadCount() - threadsBefore;
    }
}
BENCHMARK (IdleInstances)->Iterations (1)->Unit (benchmark::kMillisecond);
