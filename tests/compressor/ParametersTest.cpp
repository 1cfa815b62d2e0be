/*
 * Checks the processor's parameters from three sides: their layout, the mapping between normalised
 * and plain values, and the text shown for a value. The layout and range tests build a real
 * processor and reach its parameters by position or by ID. The text tests mostly call the pid
 * formatters directly with plain values. The last test goes through the parameters instead, which
 * shows that the formatters are attached to them. No state is shared between tests.
 */
#include "compressor/processor/Parameters.h"
#include "compressor/dsp/Ratio.h"
#include "compressor/processor/PluginProcessor.h"
#include "compressor/processor/ValueText.h"

#include <gtest/gtest.h>
#include <limits>

namespace
{
// One row of the expected layout. The limits and the default are in plain units, not normalised.
struct Expected
{
    // Ends in the strip letter, as the name does: the layout test cuts off that last character and
    // puts the letter of the strip under test in its place.
    const char* id;
    const char* name;
    float min, max, defaultValue;
};

// Strip A in layout order; strip B repeats it with "B".
const Expected kStripA[]{
    { "thrA", "Threshold A", -40.0f, 20.0f, 0.0f },    { "ratioA", "Ratio A", 0.0f, 1.0f, 0.375f },
    { "atkA", "Attack A", 0.1f, 200.0f, 10.0f },       { "relA", "Release A", 50.0f, 3000.0f, 250.0f },
    { "outA", "Output A", -20.0f, 20.0f, 0.0f },       { "rmsA", "RMS A", 0.0f, 1.0f, 0.0f },
    { "softA", "Soft Knee A", 0.0f, 1.0f, 1.0f },      { "moutA", "Meter Output A", 0.0f, 1.0f, 1.0f },
    { "bypA", "Bypass A", 0.0f, 1.0f, 0.0f },          { "m10A", "-10 dBV A", 0.0f, 1.0f, 0.0f },
    { "gthrA", "Gate Threshold A", 0.0f, 1.0f, 0.0f }, { "grateA", "Gate Rate A", 20.0f, 2000.0f, 200.0f },
};

// The ID must exist, because the tree answers an unknown one with a null pointer, which is
// dereferenced here. The reference is valid as long as the processor lives.
juce::RangedAudioParameter& param (QF8526Processor& p, const juce::String& id)
{
    return *p.getParameterTree().getParameter (id);
}
} // namespace

TEST (Parameters, LayoutHasTwentySixParametersInOrderWithRangesDefaultsAndHints)
{
    QF8526Processor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), pid::kNumParameters);
    for (int s = 0; s < 2; ++s)
    {
        // Position is part of the check: strip A takes indices 0 to 11, strip B 12 to 23, then
        // link 24 and key 25. For s = 1 and i = 1 the index is 13 and "ratioA" becomes "ratioB".
        for (int i = 0; i < 12; ++i)
        {
            const Expected& e = kStripA[i];
            const juce::String id = juce::String (e.id).dropLastCharacters (1) + (s == 0 ? "A" : "B");
            SCOPED_TRACE (id.toStdString());
            auto* rp = dynamic_cast<juce::RangedAudioParameter*> (params[s * 12 + i]);
            ASSERT_NE (rp, nullptr);
            EXPECT_EQ (rp->getParameterID(), id);
            EXPECT_EQ (rp->getName (100), juce::String (e.name).dropLastCharacters (1) + (s == 0 ? "A" : "B"));
            EXPECT_FLOAT_EQ (rp->getNormalisableRange().start, e.min);
            EXPECT_FLOAT_EQ (rp->getNormalisableRange().end, e.max);
            // getDefaultValue is normalised, so it is converted back before comparing: a threshold
            // default of 0 dBu is stored as 40/60, about 0.667.
            EXPECT_FLOAT_EQ (rp->convertFrom0to1 (rp->getDefaultValue()), e.defaultValue);
            EXPECT_EQ (rp->getVersionHint(), 1);
            EXPECT_FALSE (id.containsChar (' '));
        }
    }
    auto* link = dynamic_cast<juce::AudioParameterBool*> (params[24]);
    auto* key = dynamic_cast<juce::AudioParameterBool*> (params[25]);
    // Stops the test here if either cast failed, since both pointers are dereferenced below.
    ASSERT_TRUE (link != nullptr && key != nullptr);
    EXPECT_EQ (link->getParameterID(), "link");
    EXPECT_EQ (link->getName (100), "Stereo Link");
    EXPECT_TRUE (link->get());
    EXPECT_EQ (key->getParameterID(), "key");
    EXPECT_EQ (key->getName (100), "Key (Sidechain)");
    EXPECT_FALSE (key->get());
    EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (params[0]), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (params[5]), nullptr);
}

TEST (Parameters, StepsAndLogarithmicRanges)
{
    QF8526Processor p;
    // A linear range from -40 to 20 has its middle at -10.
    EXPECT_FLOAT_EQ (param (p, "thrA").convertFrom0to1 (0.5f), -10.0f);
    EXPECT_FLOAT_EQ (param (p, "thrA").getNormalisableRange().interval, 0.1f);
    EXPECT_FLOAT_EQ (param (p, "outB").getNormalisableRange().interval, 0.1f);
    EXPECT_FLOAT_EQ (param (p, "ratioA").getNormalisableRange().interval, 0.0f);

    const auto& atk = param (p, "atkA").getNormalisableRange();
    EXPECT_NEAR (atk.convertFrom0to1 (0.0f), 0.1f, 1e-6);
    EXPECT_NEAR (atk.convertFrom0to1 (1.0f), 200.0f, 1e-3);
    // On a logarithmic range the middle is the geometric mean, sqrt (0.1 * 200) = 4.47 ms; a
    // linear one would give 100.05 ms.
    EXPECT_NEAR (atk.convertFrom0to1 (0.5f), std::sqrt (0.1 * 200.0), 1e-4);
    EXPECT_NEAR (atk.convertTo0to1 (std::sqrt (0.1f * 200.0f)), 0.5f, 1e-6);
    EXPECT_FLOAT_EQ (atk.snapToLegalValue (500.0f), 200.0f);
    EXPECT_FLOAT_EQ (atk.snapToLegalValue (0.01f), 0.1f);
    EXPECT_FLOAT_EQ (atk.snapToLegalValue (3.3333f), 3.3333f); // clamped, never quantised
}

TEST (ValueText, ExactStringsForValues)
{
    struct Case
    {
        juce::String (*fn) (float, int);
        float value;
        const char* text;
    };
    // Values are plain, and some rows sit where a format changes. 9.999 ms is below 10, so it
    // keeps two decimals and rounds to "10.00". The gate runs from -70 to -10 dBu over positions
    // 0.04 to 1, so 0.52 is half way: -40. Ratio 0.8125 lies midway between the marks 10:1 and
    // 20:1, whose slopes 1 - 1/ratio are 0.9 and 0.95; the slope 0.925 gives 1/0.075 = 13.3333.
    const Case cases[]{
        { pid::fmtDbu, 0.0f, "0.0 dBu" },
        { pid::fmtDbu, 6.0f, "+6.0 dBu" },
        { pid::fmtDbu, -12.3f, "-12.3 dBu" },
        { pid::fmtDb, 2.5f, "+2.5 dB" },
        { pid::fmtDb, 0.0f, "0.0 dB" },
        { pid::fmtDb, -0.04f, "-0.0 dB" },
        { pid::fmtMs, 0.1f, "0.10 ms" },
        { pid::fmtMs, 9.999f, "10.00 ms" },
        { pid::fmtMs, 10.0f, "10.0 ms" },
        { pid::fmtMs, 250.0f, "250 ms" },
        { pid::fmtMs, 999.9f, "999.9 ms" },
        { pid::fmtMs, 1000.0f, "1.00 s" },
        { pid::fmtMs, 3000.0f, "3.00 s" },
        { pid::fmtGate, 0.04f, "OFF" },
        { pid::fmtGate, 0.0f, "OFF" },
        { pid::fmtGate, 0.52f, "-40.0 dBu" },
        { pid::fmtGate, 1.0f, "-10.0 dBu" },
        { pid::fmtRatio, 0.0f, "1.0:1" },
        { pid::fmtRatio, 0.125f, "1.5:1" },
        { pid::fmtRatio, 0.25f, "2.0:1" },
        { pid::fmtRatio, 0.375f, "3.0:1" },
        { pid::fmtRatio, 0.5f, "4.0:1" },
        { pid::fmtRatio, 0.625f, "6.0:1" },
        { pid::fmtRatio, 0.75f, "10:1" },
        { pid::fmtRatio, 0.8125f, "13.3333:1" },
        { pid::fmtRatio, 0.875f, "20:1" },
        { pid::fmtRatio, 1.0f, "\xe2\x88\x9e:1" },
        // A host may ask for the text of any value; the ratio table is never indexed outside.
        { pid::fmtRatio, -1.0f, "1.0:1" },
        { pid::fmtRatio, 2.0f, "\xe2\x88\x9e:1" },
        { pid::fmtRatio, std::numeric_limits<float>::quiet_NaN(), "1.0:1" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The infinity sign is not ASCII, so the expected text has to be read as UTF-8.
        EXPECT_EQ (c.fn (c.value, 0), juce::String (juce::CharPointer_UTF8 (c.text)));
    }
}

TEST (ValueText, RatioStaysFiniteUntilTheSlopeReaches0_9999)
{
    // Between 20:1 and the limiter mark the slope runs from 0.95 to 1 - 1e-9.
    const auto slopeAt = [] (double p) { return a8526::ratioSlope (p); };
    float below = 0.875f, above = 1.0f;
    // Bisection that keeps the slope under 0.9999 at below and at or over it at above. The
    // interval of 0.125 shrinks to two neighbouring floats after some 21 halvings; further rounds
    // change nothing.
    for (int i = 0; i < 60; ++i)
    {
        const float mid = 0.5f * (below + above);
        (slopeAt (mid) < 0.9999 ? below : above) = mid;
    }
    const juce::String finite = pid::fmtRatio (below, 0);
    EXPECT_TRUE (finite.endsWith (":1"));
    EXPECT_FALSE (finite.startsWith (juce::CharPointer_UTF8 ("\xe2\x88\x9e")));
    // getDoubleValue reads the leading number and stops at the colon. A slope just under 0.9999
    // means a ratio near 1/0.0001 = 10000, well above this bound.
    EXPECT_GT (finite.getDoubleValue(), 1000.0);
    EXPECT_EQ (pid::fmtRatio (above, 0), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e:1")));
}

TEST (ValueText, HostTextComesFromTheParameter)
{
    QF8526Processor p;
    // getText takes a normalised value; for the ratio, whose range is 0 to 1, that equals the
    // plain one.
    EXPECT_EQ (param (p, "ratioB").getText (0.5f, 20), "4.0:1");
    EXPECT_EQ (param (p, "thrA").getCurrentValueAsText(), "0.0 dBu");
    EXPECT_EQ (param (p, "grateA").getCurrentValueAsText(), "200 ms");
}
