/*
 * Checks how the processor turns its parameters into the values the engine works with. Each test
 * builds a processor, moves parameters by their ids and looks at what readParams returns, with no
 * prepareToPlay and no audio. Covered are the points where switches flip, the defaults and units,
 * and stored values that are not numbers.
 */
#include "compressor/processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Takes the host's 0 to 1 range, not the parameter's own units; id has to name an existing
// parameter, as the pointer is used directly.
void set (QF8526Processor& p, const char* id, float normalised)
{
    p.getParameterTree().getParameter (id)->setValueNotifyingHost (normalised);
}
} // namespace

TEST (Snapshot, GateThresholdAndSwitchesAtTheirBoundaries)
{
    QF8526Processor p;
    struct Case
    {
        float gthr;
        bool on;
        double thresholdDbu;
    };
    // The gate is off up to and including 0.04, and the rest of the travel spans 60 dB: 0.0401 is
    // 0.0001 / 0.96 * 60 = 0.00625 dB above -70.
    const Case cases[]{ { 0.04f, false, -70.0 }, { 0.0401f, true, -69.99375 }, { 1.0f, true, -10.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gthr);
        set (p, "gthrA", c.gthr);
        const auto s = p.readParams();
        EXPECT_EQ (s.ch[0].gateOn, c.on);
        EXPECT_NEAR (s.ch[0].gateThresholdDbu, c.thresholdDbu, 1e-4);
    }

    set (p, "rmsB", 0.49f);
    EXPECT_FALSE (p.readParams().ch[1].rmsMode);
    set (p, "rmsB", 0.51f);
    EXPECT_TRUE (p.readParams().ch[1].rmsMode);
}

TEST (Snapshot, ReadsEveryEngineParameterInItsOwnUnits)
{
    QF8526Processor p;
    const auto d = p.readParams();
    EXPECT_EQ (d.ch[0].thresholdDbu, 0.0);
    EXPECT_EQ (d.ch[1].ratioPos, 0.375);
    EXPECT_NEAR (d.ch[0].attackMs, 10.0, 1e-5);
    EXPECT_NEAR (d.ch[0].releaseMs, 250.0, 1e-4);
    EXPECT_TRUE (d.ch[0].softKnee);
    EXPECT_FALSE (d.ch[0].gateOn);
    EXPECT_NEAR (d.ch[1].gateRateMs, 200.0, 1e-4);
    EXPECT_TRUE (d.link);
    EXPECT_FALSE (d.key);

    // set wants a normalised value, so the plain one is converted first and readParams has to undo
    // it.
    set (p, "thrB", p.getParameterTree().getParameter ("thrB")->convertTo0to1 (-12.3f));
    set (p, "outA", p.getParameterTree().getParameter ("outA")->convertTo0to1 (4.0f));
    set (p, "m10B", 1.0f);
    set (p, "bypA", 1.0f);
    set (p, "link", 0.0f);
    set (p, "key", 1.0f);
    const auto s = p.readParams();
    EXPECT_NEAR (s.ch[1].thresholdDbu, -12.3, 1e-5);
    EXPECT_NEAR (s.ch[0].outputDb, 4.0, 1e-5);
    EXPECT_TRUE (s.ch[1].minus10);
    // Only channel B was switched, so this shows that the id's suffix reaches the right channel.
    EXPECT_FALSE (s.ch[0].minus10);
    EXPECT_TRUE (s.ch[0].bypass);
    EXPECT_FALSE (s.link);
    EXPECT_TRUE (s.key);
}

TEST (Snapshot, AValueThatIsNotANumberReadsAsTheParametersDefault)
{
    QF8526Processor fresh, p;
    const auto defaults = fresh.readParams();
    // One parameter at a time is spoilt, and both channels are then compared, so a bad value
    // leaking into a neighbouring field shows as well.
    for (auto* parameter : p.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        SCOPED_TRACE (id);
        auto* held = p.getParameterTree().getParameter (id);
        const float kept = held->getValue();
        held->setValue (std::numeric_limits<float>::quiet_NaN());
        const auto s = p.readParams();
        // Put back before the checks, so that the next round again has a single bad value.
        held->setValue (kept);
        for (int c = 0; c < 2; ++c)
        {
            const auto &got = s.ch[c], &want = defaults.ch[c];
            // Not-a-number equals nothing, itself included, so one that slipped through would fail
            // here.
            EXPECT_EQ (got.thresholdDbu, want.thresholdDbu);
            EXPECT_EQ (got.ratioPos, want.ratioPos);
            EXPECT_NEAR (got.attackMs, want.attackMs, 1e-5);
            EXPECT_NEAR (got.releaseMs, want.releaseMs, 1e-3);
            EXPECT_EQ (got.outputDb, want.outputDb);
            EXPECT_EQ (got.gateThresholdDbu, want.gateThresholdDbu);
            EXPECT_NEAR (got.gateRateMs, want.gateRateMs, 1e-3);
            EXPECT_EQ (got.gateOn, want.gateOn);
            EXPECT_EQ (got.softKnee, want.softKnee);
        }
        EXPECT_EQ (s.link, defaults.link);
    }
}
