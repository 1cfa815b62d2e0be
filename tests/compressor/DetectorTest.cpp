/*
 * Feeds levels one at a time to compDetect on channel 0 and checks the gain reduction in dB that
 * it returns or keeps in its state. The detector carries that state from call to call, so engineAt
 * hands out a freshly reset engine and settle repeats one level until the reduction has converged.
 * Levels are linear, and 1.0 counts as 18 dBu against the thresholds.
 */
#include "compressor/dsp/Engine.h"
#include "compressor/dsp/Ratio.h"

#include <gtest/gtest.h>

#include <cmath>

using a8526::ChannelParams;
using a8526::Engine;

namespace
{
constexpr double kRate = 96000.0;

Engine engineAt (double rate = kRate)
{
    Engine e;
    e.prepare (rate);
    e.reset();
    return e;
}

ChannelParams hardKnee (double ratioPos, double thresholdDbu = 0.0)
{
    ChannelParams p;
    p.ratioPos = ratioPos;
    p.thresholdDbu = thresholdDbu;
    p.softKnee = false;
    return p;
}

// Does not reset first, so it continues from whatever state the engine holds. The default of
// 200000 calls is about 2.1 s at 96 kHz.
double settle (Engine& e, const ChannelParams& p, double x, int samples = 200000)
{
    double gr = 0.0;
    for (int i = 0; i < samples; ++i)
        gr = e.compDetect (0, x, p);
    return gr;
}
} // namespace

TEST (Detector, SettledReductionFollowsTheStaticCurve)
{
    struct Case
    {
        const char* what;
        ChannelParams p;
        double x;
        double expectedDb;
    };
    ChannelParams soft = hardKnee (0.5);
    soft.softKnee = true;
    const double atThreshold = std::pow (10.0, -18.0 / 20.0);
    const double sixAbove = std::pow (10.0, -12.0 / 20.0);
    const double sixBelow = std::pow (10.0, -24.0 / 20.0);
    // At 4:1 the reduction is 1 - 1/4 = 0.75 of the level above threshold. A level of 0.5 is -6.02
    // + 18 = 11.98 dBu, so a 0 dBu threshold gives 8.98 dB. The soft knee rejoins the hard curve 6
    // dB either side of the threshold and gives 1.125 dB right at it.
    const Case cases[]{
        { "4:1 hard knee at 0.5", hardKnee (0.5), 0.5, 0.75 * (20.0 * std::log10 (0.5) + 18.0) },
        { "soft knee at the threshold", soft, atThreshold, 1.5 * 0.75 },
        { "soft knee 6 dB above", soft, sixAbove, 0.75 * 6.0 },
        { "soft knee 6 dB below", soft, sixBelow, 0.0 },
        { "1:1", hardKnee (0.0), 1.0, 0.0 },
        { "limiting", hardKnee (1.0), 1.0, 18.0 * (1.0 - 1e-9) },
        { "below threshold", hardKnee (0.5), 0.1, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Engine e = engineAt();
        // A constant level ripples by one release step (8 ms time constant) around the curve.
        EXPECT_NEAR (settle (e, c.p, c.x), c.expectedDb, 1e-3);
    }
    Engine e = engineAt();
    EXPECT_NEAR (settle (e, hardKnee (0.5), 0.5), 8.98, 0.01);
}

TEST (Detector, AttackAndReleaseCoverAbout90And89PercentInTheKnobTime)
{
    ChannelParams p = hardKnee (1.0, -20.0);
    p.attackMs = 20.0;
    p.releaseMs = 500.0;
    Engine e = engineAt();
    const double full = settle (e, p, 1.0, 400000);
    // Clears the reduction that settle built up, so the attack is timed from zero. The single call
    // and the loop together make 1920 samples, 20 ms.
    e.reset();
    e.compDetect (0, 1.0, p);
    for (int i = 1; i < static_cast<int> (0.020 * kRate); ++i)
        e.compDetect (0, 1.0, p);
    EXPECT_NEAR (e.state (0).grDb / full, 1.0 - std::exp (-2.3), 0.01);

    settle (e, p, 1.0, 400000);
    for (int i = 0; i < static_cast<int> (0.5 * kRate); ++i)
        e.compDetect (0, 0.0, p);
    EXPECT_NEAR (1.0 - e.state (0).grDb / full, 1.0 - std::exp (-2.2), 0.01);
}

// The returned reduction is exactly zero, yet the state reaches the same 8.98 dB as without
// bypass.
TEST (Detector, BypassReturnsZeroWhileTheStateKeepsTracking)
{
    ChannelParams p = hardKnee (0.5);
    p.bypass = true;
    Engine e = engineAt();
    EXPECT_EQ (settle (e, p, 0.5), 0.0);
    EXPECT_NEAR (e.state (0).grDb, 8.98, 0.01);
}

TEST (Detector, RmsModeReadsASineAtItsPeakAndContinuesFromPeakMode)
{
    ChannelParams peak = hardKnee (0.5, -20.0);
    Engine e = engineAt();
    settle (e, peak, 0.5);
    const double before = e.state (0).grDb;
    ChannelParams rms = peak;
    rms.rmsMode = true;
    const double first = e.compDetect (0, 0.5, rms);
    EXPECT_NEAR (first, before, 0.05); // both smoothers start from the peak-mode reduction

    Engine s = engineAt();
    double gr = 0.0;
    const double amplitude = 0.5;
    for (int i = 0; i < static_cast<int> (6.0 * kRate); ++i)
        gr = s.compDetect (0, std::abs (amplitude * std::sin (2.0 * M_PI * 1000.0 * i / kRate)), rms);
    // The expected value uses the sine's amplitude. Its plain RMS is 3.01 dB lower and would give
    // about 2.26 dB less reduction, far outside the tolerance.
    EXPECT_NEAR (gr, 0.75 * (20.0 * std::log10 (amplitude) + 18.0 + 20.0), 0.1);
}

// Zero has no finite logarithm, so both results are compared exactly: no reduction and no leftover
// envelope.
TEST (Detector, SilenceDrivesThePeakLevelToTheFloor)
{
    Engine e = engineAt();
    EXPECT_EQ (settle (e, hardKnee (1.0, -40.0), 0.0, 1000), 0.0);
    EXPECT_EQ (e.state (0).peakEnv, 0.0);
}
