// Renders at full speed, as a file host, an export or a freewheeling DAW runs them right after
// loading: the built LV2 in a plain block host and the built VST3 in a plain VST3 host give the
// same output every time, whole from the first sample, and an impulse leaves at the latency each
// reports, with and without a key bus source.
#include "support/ForkedCases.h"
#include "support/Lv2Plugin.h"
#include "support/TestHelpers.h"
#include "support/Vst3Host.h"

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using testsupport::Lv2Plugin;
using testsupport::Vst3Plugin;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr long long kFirstClick = 480, kClickEvery = 12000; // 10 ms in, then four a second
constexpr int kClicks = 10, kClickLength = 16;
constexpr float kClickLevel = 0.0316f; // -30 dBFS: no reduction at the defaults

/** Band-limited clicks: a raised-cosine pulse at each click time. */
float clicks (long long frame)
{
    const long long at = frame - kFirstClick;
    if (at < 0 || at >= kClicks * kClickEvery || at % kClickEvery >= kClickLength)
        return 0.0f;
    const double phase = static_cast<double> (at % kClickEvery) / kClickLength;
    return kClickLevel * static_cast<float> (0.5 - 0.5 * std::cos (2.0 * M_PI * phase));
}

float impulse (long long frame) { return frame == 0 ? 0.5f : 0.0f; }

/** A rendering host for one format: made fresh, started at once, run in blocks. */
struct Host
{
    const char* format;
    std::function<std::vector<float> (std::function<float (long long)> signal, long long frames,
                                      const juce::MemoryBlock* state, int& latency)>
        render;
};

/** Renders channel 0 of QF.8526 as an LV2 plug-in in a host announcing kBlock, started right
    after the restore; latency is what the first run reported. */
std::vector<float> renderLv2 (std::function<float (long long)> signal, long long frames, const juce::MemoryBlock* state,
                              int& latency)
{
    Lv2Plugin plugin (QF8526_LV2_BINARY, kRate, kBlock);
    plugin.signal = std::move (signal);
    if (state != nullptr)
        plugin.restoreBlob (*state);
    std::vector<float> out;
    for (long long done = 0; done < frames; done += kBlock)
    {
        plugin.run (kBlock);
        if (done == 0)
            latency = static_cast<int> (plugin.latency());
        out.insert (out.end(), plugin.output (0).begin(), plugin.output (0).end());
    }
    return out;
}

/** Renders channel 0 of QF.8526 as a VST3 plug-in set up for kBlock, started right after the
    restore; latency is what it reported before the first block. */
std::vector<float> renderVst3 (std::function<float (long long)> signal, long long frames,
                               const juce::MemoryBlock* state, int& latency)
{
    Vst3Plugin plugin (QF8526_VST3_BINARY);
    plugin.signal = std::move (signal);
    if (state != nullptr)
        plugin.restore ({ static_cast<const char*> (state->getData()),
                          static_cast<const char*> (state->getData()) + state->getSize() });
    plugin.start (kRate, kBlock);
    latency = static_cast<int> (plugin.getProcessor().getLatencySamples());
    std::vector<float> out;
    for (long long done = 0; done < frames; done += kBlock)
    {
        plugin.process (kBlock);
        out.insert (out.end(), plugin.output (0).begin(), plugin.output (0).end());
    }
    return out;
}

const Host kHosts[]{ { "LV2", renderLv2 }, { "VST3", renderVst3 } };
} // namespace

TEST (Render, FullSpeedRendersAreIdenticalAndWholeFromTheFirstSample)
{
    const long long frames = kFirstClick + kClicks * kClickEvery;
    for (const auto& host : kHosts)
    {
        SCOPED_TRACE (host.format);
        int latency = 0;
        const auto first = host.render (clicks, frames, nullptr, latency);
        for (int again = 0; again < 2; ++again)
        {
            int latencyAgain = 0;
            EXPECT_EQ (host.render (clicks, frames, nullptr, latencyAgain), first) << "render " << again + 2;
        }

        // The first click, 10 ms in, comes out as the last one does: the tone response was in
        // place from the start.
        const auto clickAt = [&] (int k) { return static_cast<size_t> (kFirstClick + k * kClickEvery + latency); };
        float worst = 0.0f, peak = 0.0f;
        for (size_t i = 0; i < 2048; ++i)
        {
            worst = std::max (worst, std::abs (first[clickAt (0) + i] - first[clickAt (kClicks - 1) + i]));
            peak = std::max (peak, std::abs (first[clickAt (kClicks - 1) + i]));
        }
        EXPECT_GT (peak, 0.5f * kClickLevel);
        EXPECT_LT (worst, 1e-3f * peak);
    }
}

// FFTW's planner and its cleanup belong to the whole process. Another library that plans, runs and
// cleans up the system's FFTW on its own thread while QF.8526 is made, prepared and run in both
// formats changes nothing in what QF.8526 renders. What each renders alone is worked out in a child
// process, so that this process makes its own transforms' plans for the first time while the
// neighbour plans.
TEST (Render, AnotherLibraryPlanningAndCleaningUpFftwMeanwhileChangesNothing)
{
    const long long frames = kFirstClick + 2 * kClickEvery;
    std::vector<std::vector<float>> alone;
    for (const auto& host : kHosts)
    {
        const auto bytes = testsupport::inChild (
            [&]
            {
                int latency = 0;
                const auto out = host.render (clicks, frames, nullptr, latency);
                return std::string (reinterpret_cast<const char*> (out.data()), out.size() * sizeof (float));
            });
        ASSERT_GE (bytes.size(), static_cast<size_t> (frames) * sizeof (float))
            << host.format << " alone"; // whole blocks
        alone.emplace_back (bytes.size() / sizeof (float));
        std::memcpy (alone.back().data(), bytes.data(), bytes.size());
    }

    void* neighbour = ::dlopen (QF_FFTW_NEIGHBOUR, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (neighbour, nullptr) << ::dlerror();
    const auto start = reinterpret_cast<void (*)()> (::dlsym (neighbour, "qf_neighbour_start"));
    const auto cycles = reinterpret_cast<long (*)()> (::dlsym (neighbour, "qf_neighbour_cycles"));
    const auto stop = reinterpret_cast<long (*)()> (::dlsym (neighbour, "qf_neighbour_stop"));
    ASSERT_TRUE (start != nullptr && cycles != nullptr && stop != nullptr);
    start();
    while (cycles() == 0)
        std::this_thread::yield(); // planning and cleaning up before QF.8526 is made
    long before = cycles();
    for (int again = 0; again < 3; ++again)
        for (size_t k = 0; k < std::size (kHosts); ++k)
        {
            SCOPED_TRACE (std::string (kHosts[k].format) + " render " + std::to_string (again + 1));
            int latency = 0;
            EXPECT_EQ (kHosts[k].render (clicks, frames, nullptr, latency), alone[k]);
            const long now = cycles();
            EXPECT_GT (now, before) << "the neighbour planned nothing while QF.8526 ran";
            before = now;
        }
    stop();
    ::dlclose (neighbour);
}

TEST (Render, AnImpulseLeavesAtTheReportedLatencyWithAndWithoutAKeySource)
{
    const auto keyed =
        testsupport::stateBlob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QF8526 keySource=\"NOBODY\"/>");
    struct Mode
    {
        const char* name;
        const juce::MemoryBlock* state;
        int latency;
    };
    // 49 samples of the oversampling; a key bus source delays the programme one host block more.
    const Mode modes[]{ { "unkeyed", nullptr, 49 }, { "keyed", &keyed, 49 + kBlock } };
    for (const auto& host : kHosts)
        for (const auto& mode : modes)
        {
            SCOPED_TRACE (std::string (host.format) + ", " + mode.name);
            // The render starts right after the restore: the first report and the delay agree.
            int latency = 0;
            const auto out = host.render (impulse, 4 * kBlock, mode.state, latency);
            EXPECT_EQ (latency, mode.latency);
            const auto peak = std::max_element (out.begin(), out.end(),
                                                [] (float a, float b) { return std::abs (a) < std::abs (b); });
            EXPECT_EQ (peak - out.begin(), latency);
        }
}
