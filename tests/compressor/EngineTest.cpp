#include "compressor/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using a8526::Engine;

namespace
{
constexpr double kRate = 96000.0;

/** A two-channel engine at 96 kHz with the gate and compression off. */
struct EngineTest : ::testing::Test
{
    Engine e;
    std::vector<float> left, right, keyL, keyR;
    bool alternate = false; // a square wave at half the rate passes the DC blocker

    void SetUp() override
    {
        e.sampleRate = kRate;
        e.peakRelease = std::exp (-1.0 / (kRate * 0.008));
        for (auto& c : e.params.ch)
            c.ratioPos = 0.0;
        e.reset();
    }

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
    for (int i = 0; i < 64; ++i)
    {
        const double x = in[static_cast<size_t> (i)];
        EXPECT_NEAR (l[static_cast<size_t> (i)], x + 0.001 * x * x, 2e-3) << i;
    }
}

TEST_F (EngineTest, SaturationCeilingAndMinus10GainStaging)
{
    alternate = true;
    run (2000, 1.0f, -1.0f);
    EXPECT_GT (left.back(), -1.2589254f);
    EXPECT_LT (left.back(), -0.9441940f);
    EXPECT_LT (right.back(), 1.2589254f);

    e.params.ch[0].minus10 = true;
    e.reset();
    run (2000, 0.1f, 0.1f); // 0.1 x 3.89 = 0.389: below the knee, back to about 0.1 out
    EXPECT_NEAR (std::abs (left.back()), 0.1f, 2e-3);
    run (2000, 1.0f, 1.0f); // boosted into saturation, then cut by 11.8 dB
    EXPECT_LT (std::abs (left.back()), 1.2589254f * 0.25703958f);
    EXPECT_GT (std::abs (left.back()), 0.9441940f * 0.25703958f);
}

TEST_F (EngineTest, LinkDrivesBothChannelsFromTheLouderWithStripASettings)
{
    e.params.ch[0].ratioPos = 1.0;
    e.params.ch[0].thresholdDbu = -20.0;
    e.params.ch[0].softKnee = false;
    e.params.ch[1].ratioPos = 0.0; // ignored while linked
    run (96000, 0.0f, 0.5f);
    EXPECT_GT (e.shownGrDb[0], 20.0f);
    EXPECT_EQ (e.shownGrDb[0], e.shownGrDb[1]);
    EXPECT_EQ (e.chan[1].grDb, e.chan[0].grDb);

    e.params.link = false;
    e.reset();
    e.grHold[0] = e.grHold[1] = 0.0;
    run (96000, 0.0f, 0.5f);
    EXPECT_EQ (e.shownGrDb[1], 0.0f);
}

TEST_F (EngineTest, MonoRepeatsChannelAOnTheDisplay)
{
    e.params.ch[0].ratioPos = 0.5;
    run (9600, 0.5f, 0.0f, false, 0.0f, 1);
    EXPECT_GT (e.shownGrDb[0], 1.0f);
    EXPECT_EQ (e.shownGrDb[1], e.shownGrDb[0]);
    EXPECT_EQ (e.shownInDb[1], e.shownInDb[0]);
    EXPECT_EQ (e.shownOutDb[1], e.shownOutDb[0]);
    EXPECT_EQ (e.shownGate[1], e.shownGate[0]);
}

TEST_F (EngineTest, KeyIsUsedOnlyWhenTheKeySwitchIsOn)
{
    e.params.ch[0].ratioPos = 1.0;
    e.params.ch[0].thresholdDbu = -20.0;
    run (9600, 0.001f, 0.001f, true, 0.9f);
    EXPECT_EQ (e.shownGrDb[0], 0.0f);
    e.params.key = true;
    run (9600, 0.001f, 0.001f, true, 0.9f);
    EXPECT_GT (e.shownGrDb[0], 20.0f);
}

TEST_F (EngineTest, GateOpensWithHysteresisAndClosesInTheRateTime)
{
    auto& g = e.params.ch[0];
    g.gateOn = true;
    g.gateThresholdDbu = -40.0;
    g.gateRateMs = 200.0;
    e.params.link = false;
    const auto level = [] (double dbu) { return static_cast<float> (std::pow (10.0, (dbu - 18.0) / 20.0)); };

    run (9600, level (-39.0), 0.0f);
    EXPECT_TRUE (e.chan[0].gateOpen);
    EXPECT_EQ (e.shownGate[0], 1.0f);
    run (9600, level (-41.5), 0.0f); // inside the 2 dB hysteresis: stays open
    EXPECT_TRUE (e.chan[0].gateOpen);
    run (static_cast<int> (0.100 * kRate), level (-60.0), 0.0f); // closing: half way after 100 ms
    EXPECT_FALSE (e.chan[0].gateOpen);
    EXPECT_NEAR (e.shownGate[0], 0.5, 0.05);
    run (static_cast<int> (0.101 * kRate), level (-60.0), 0.0f);
    EXPECT_EQ (e.shownGate[0], 0.0f);
    run (9600, level (-40.5), 0.0f); // below the threshold: stays closed
    EXPECT_FALSE (e.chan[0].gateOpen);
}

TEST_F (EngineTest, BypassCrossfadesIn10MsWhileDetectorsKeepTracking)
{
    auto& a = e.params.ch[0];
    a.ratioPos = 1.0;
    a.thresholdDbu = -20.0;
    run (48000, 0.5f, 0.5f);
    const float reduced = left.back();
    a.bypass = true;
    run (static_cast<int> (0.005 * kRate), 0.5f, 0.5f);
    EXPECT_NEAR (e.mix[0], 0.5, 1e-9);
    run (static_cast<int> (0.005 * kRate), 0.5f, 0.5f);
    EXPECT_EQ (e.mix[0], 1.0);
    EXPECT_NEAR (left.back(), 0.5f, 1e-6);
    EXPECT_GT (e.chan[0].grDb, 20.0); // still tracking
    EXPECT_LT (reduced, 0.1f);
    const float shown = e.shownGrDb[0];
    run (static_cast<int> (0.1 * kRate), 0.5f, 0.5f);
    EXPECT_NEAR (e.shownGrDb[0], shown - 10.0f, 0.01f); // falls at 100 dB/s
}

TEST_F (EngineTest, MetersFallAt100DbPerSecondToTheFloor)
{
    run (960, 1.0f, 1.0f);
    const float start = e.shownInDb[0];
    run (static_cast<int> (0.1 * kRate), 0.0f, 0.0f);
    EXPECT_NEAR (e.shownInDb[0], start - 10.0f, 0.01f);
    run (static_cast<int> (1.3 * kRate), 0.0f, 0.0f);
    EXPECT_EQ (e.shownInDb[0], -100.0f);
    EXPECT_EQ (e.shownOutDb[1], -100.0f);
}
