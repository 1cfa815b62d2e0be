/*
 * Runs the two-channel engine on whole buffers and checks its audio, its detector and gate state
 * and its meters. The fixture prepares an engine at 1:1; its run method builds the inputs, hands
 * over params and processes in place, so a test edits params and the next run applies them.
 * Reduction, gate, bypass mix and meters carry over between runs, which is how fades and falls are
 * timed in steps. The output is then read from left and right, the meters through display and the
 * internals through state.
 */
#include "compressor/dsp/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using a8526::Engine;

namespace
{
constexpr double kRate = 96000.0;

/** A two-channel engine at 96 kHz with the gate and compression off. */
struct EngineTest : ::testing::Test
{
    Engine e;
    a8526::Params params;
    std::vector<float> left, right, keyL, keyR;
    bool alternate = false; // a square wave at half the rate passes the DC blocker

    void SetUp() override
    {
        e.prepare (kRate);
        for (auto& c : params.ch)
            c.ratioPos = 0.0;
        e.setParams (params);
        e.reset();
    }

    // The inputs are rebuilt on each call but the engine is not reset, so successive runs act as
    // one continuous signal. Without withKey the engine gets a null key pointer and zero key
    // channels.
    void run (int n, float l, float r, bool withKey = false, float key = 0.0f, int channels = 2)
    {
        left.assign (static_cast<size_t> (n), l);
        right.assign (static_cast<size_t> (n), r);
        if (alternate)
            for (size_t i = 1; i < left.size(); i += 2)
                left[i] = -left[i], right[i] = -right[i];
        keyL.assign (static_cast<size_t> (n), key);
        keyR.assign (static_cast<size_t> (n), key);
        float* io[2] = { left.data(), right.data() };
        const float* k[2] = { keyL.data(), keyR.data() };
        e.setParams (params);
        e.process (io, channels, withKey ? k : nullptr, withKey ? 2 : 0, n);
    }
};
} // namespace

TEST_F (EngineTest, UnityPathPassesTheSignalApartFromColourAndDcBlocker)
{
    std::vector<float> l (64), r (64);
    for (int i = 0; i < 64; ++i)
        l[static_cast<size_t> (i)] = r[static_cast<size_t> (i)] = static_cast<float> (0.5 * std::sin (i * 0.3));
    std::vector<float> in = l;
    float* io[2] = { l.data(), r.data() };
    e.process (io, 2, nullptr, 0, 64);
    // The reference worked by hand: the colour's base term 0.001·x² (no reduction), then a
    // first-order DC blocker with its corner at 2 Hz, z = y − y₋₁ + (1 − 2π·2/rate)·z₋₁, from rest.
    const double pole = 1.0 - 2.0 * M_PI * 2.0 / kRate;
    double previous = 0.0, blocked = 0.0;
    for (int i = 0; i < 64; ++i)
    {
        const double x = in[static_cast<size_t> (i)], coloured = x + 0.001 * x * x;
        // Uses the previous coloured sample, so previous may only be updated afterwards. The pole
        // is about 0.99987 at 96 kHz.
        blocked = coloured - previous + pole * blocked;
        previous = coloured;
        // Far below the colour term (up to 2.5e-4 here): float rounding of the output alone.
        EXPECT_NEAR (l[static_cast<size_t> (i)], blocked, 1e-6) << i;
    }
}

TEST_F (EngineTest, SaturationCeilingAndMinus10GainStaging)
{
    alternate = true;
    // The last index, 1999, is odd and therefore flipped: left ends on an input of -1 and right on
    // +1. That is why the bounds for left are negative. The lower magnitude bound is three
    // quarters of the 1.2589254 ceiling.
    run (2000, 1.0f, -1.0f);
    EXPECT_GT (left.back(), -1.2589254f);
    EXPECT_LT (left.back(), -0.9441940f);
    EXPECT_LT (right.back(), 1.2589254f);

    params.ch[0].minus10 = true;
    e.reset();
    run (2000, 0.1f, 0.1f); // 0.1 x 3.89 = 0.389: below the knee, back to about 0.1 out
    EXPECT_NEAR (std::abs (left.back()), 0.1f, 2e-3);
    // The input becomes 3.89, far over the ceiling, so after the cut the output must lie between
    // about 0.243 and 0.324.
    run (2000, 1.0f, 1.0f); // boosted into saturation, then cut by 11.8 dB
    EXPECT_LT (std::abs (left.back()), 1.2589254f * 0.25703958f);
    EXPECT_GT (std::abs (left.back()), 0.9441940f * 0.25703958f);
}

// Only the right input carries signal and only strip A is set to compress, so reduction on both
// strips shows that the louder level and strip A's settings are shared. Once unlinked, the right
// strip uses its own 1:1 ratio and shows none.
TEST_F (EngineTest, LinkDrivesBothChannelsFromTheLouderWithStripASettings)
{
    params.ch[0].ratioPos = 1.0;
    params.ch[0].thresholdDbu = -20.0;
    params.ch[0].softKnee = false;
    params.ch[1].ratioPos = 0.0; // ignored while linked
    run (96000, 0.0f, 0.5f);
    EXPECT_GT (e.display().grDb[0], 20.0f);
    EXPECT_EQ (e.display().grDb[0], e.display().grDb[1]);
    EXPECT_EQ (e.state (1).grDb, e.state (0).grDb);

    params.link = false;
    e = Engine(); // a fresh engine: no reduction held on the meters
    e.prepare (kRate);
    run (96000, 0.0f, 0.5f);
    EXPECT_EQ (e.display().grDb[1], 0.0f);
}

// With one channel processed, the second strip's meters must copy the first, although the right
// buffer holds silence.
TEST_F (EngineTest, MonoRepeatsChannelAOnTheDisplay)
{
    params.ch[0].ratioPos = 0.5;
    run (9600, 0.5f, 0.0f, false, 0.0f, 1);
    EXPECT_GT (e.display().grDb[0], 1.0f);
    EXPECT_EQ (e.display().grDb[1], e.display().grDb[0]);
    EXPECT_EQ (e.display().inDb[1], e.display().inDb[0]);
    EXPECT_EQ (e.display().outDb[1], e.display().outDb[0]);
    EXPECT_EQ (e.display().gate[1], e.display().gate[0]);
}

// The programme at 0.001 is -42 dBu, well below the -20 dBu threshold, so it causes no reduction
// by itself. The key at 0.9 is about 17 dBu, some 37 dB above it, and takes effect only in the
// second run.
TEST_F (EngineTest, KeyIsUsedOnlyWhenTheKeySwitchIsOn)
{
    params.ch[0].ratioPos = 1.0;
    params.ch[0].thresholdDbu = -20.0;
    run (9600, 0.001f, 0.001f, true, 0.9f);
    EXPECT_EQ (e.display().grDb[0], 0.0f);
    params.key = true;
    run (9600, 0.001f, 0.001f, true, 0.9f);
    EXPECT_GT (e.display().grDb[0], 20.0f);
}

TEST_F (EngineTest, GateOpensWithHysteresisAndClosesInTheRateTime)
{
    auto& g = params.ch[0];
    g.gateOn = true;
    g.gateThresholdDbu = -40.0;
    g.gateRateMs = 200.0;
    params.link = false;
    // Turns dBu into a linear level, with 0 dBu 18 dB below full scale: -40 dBu becomes about
    // 0.00126.
    const auto level = [] (double dbu) { return static_cast<float> (std::pow (10.0, (dbu - 18.0) / 20.0)); };

    run (9600, level (-39.0), 0.0f);
    EXPECT_TRUE (e.state (0).gateOpen);
    EXPECT_EQ (e.display().gate[0], 1.0f);
    run (9600, level (-41.5), 0.0f); // inside the 2 dB hysteresis: stays open
    EXPECT_TRUE (e.state (0).gateOpen);
    run (static_cast<int> (0.100 * kRate), level (-60.0), 0.0f); // closing: half way after 100 ms
    EXPECT_FALSE (e.state (0).gateOpen);
    EXPECT_NEAR (e.display().gate[0], 0.5, 0.05);
    // The low level has now lasted 201 ms, just over the 200 ms rate, so the gate gain must be
    // exactly zero.
    run (static_cast<int> (0.101 * kRate), level (-60.0), 0.0f);
    EXPECT_EQ (e.display().gate[0], 0.0f);
    // This level lies in the same band between -42 and -40 dBu that kept the gate open above.
    // Inside it the gate holds its last state, so a closed gate stays closed.
    run (9600, level (-40.5), 0.0f); // below the threshold: stays closed
    EXPECT_FALSE (e.state (0).gateOpen);
}

TEST_F (EngineTest, BypassCrossfadesIn10MsWhileDetectorsKeepTracking)
{
    auto& a = params.ch[0];
    a.ratioPos = 1.0;
    a.thresholdDbu = -20.0;
    run (48000, 0.5f, 0.5f);
    const float reduced = left.back();
    a.bypass = true;
    // 5 ms is 480 samples, half of the fade, so the mix stands at 0.5; the next 480 samples bring
    // it to exactly 1.
    run (static_cast<int> (0.005 * kRate), 0.5f, 0.5f);
    EXPECT_NEAR (e.state (0).mix, 0.5, 1e-9);
    run (static_cast<int> (0.005 * kRate), 0.5f, 0.5f);
    EXPECT_EQ (e.state (0).mix, 1.0);
    EXPECT_NEAR (left.back(), 0.5f, 1e-6);
    EXPECT_GT (e.state (0).grDb, 20.0); // still tracking
    EXPECT_LT (reduced, 0.1f);
    // Taken after the fade has ended. The meter drops by 10 dB in the next 0.1 s although the
    // detector still holds its reduction, because a bypassed strip applies none.
    const float shown = e.display().grDb[0];
    run (static_cast<int> (0.1 * kRate), 0.5f, 0.5f);
    EXPECT_NEAR (e.display().grDb[0], shown - 10.0f, 0.01f); // falls at 100 dB/s
}

TEST_F (EngineTest, MetersFallAt100DbPerSecondToTheFloor)
{
    run (960, 1.0f, 1.0f);
    const float start = e.display().inDb[0];
    run (static_cast<int> (0.1 * kRate), 0.0f, 0.0f);
    EXPECT_NEAR (e.display().inDb[0], start - 10.0f, 0.01f);
    // With the run before, the silence lasts 1.4 s, enough for a fall of 140 dB, so the meters
    // reach the -100 dB floor and must stop there.
    run (static_cast<int> (1.3 * kRate), 0.0f, 0.0f);
    EXPECT_EQ (e.display().inDb[0], -100.0f);
    EXPECT_EQ (e.display().outDb[1], -100.0f);
}

// The engine is not reset between values, so anything a bad block left behind would show after the
// clean block that follows it. 3e38 is finite, but its square overflows a float.
TEST_F (EngineTest, NonFiniteOrAbsurdInputNeverLeavesTheStateNonFinite)
{
    params.ch[0].ratioPos = 1.0;
    params.ch[0].thresholdDbu = -20.0;
    params.ch[0].gateOn = true;
    params.ch[0].rmsMode = true;
    params.link = false;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const float bad : { nan, inf, -inf, 3e38f })
    {
        SCOPED_TRACE (bad);
        run (64, bad, bad, true, bad);
        run (64, 0.1f, 0.1f, true, 0.1f);
        for (int k = 0; k < 2; ++k)
        {
            // One NaN or infinity makes the whole sum non-finite, so a single check covers all the
            // terms.
            EXPECT_TRUE (std::isfinite (e.state (k).grDb + e.state (k).meanSquare + e.state (k).gateEnv + e.state (k).dcOut));
            EXPECT_TRUE (std::isfinite (e.display().grDb[k] + e.display().inDb[k] + e.display().outDb[k]));
        }
        EXPECT_TRUE (std::isfinite (left.back()) && std::isfinite (right.back()));
    }
}
