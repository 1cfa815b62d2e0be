/*
 * Checks how the plugin's state goes out as a binary blob, how it comes back, and what a host
 * hears meanwhile. A blob holds XML whose root carries the zoom, key source and key delay as
 * attributes and the parameters as children. The tests get blobs from hand-written XML, through
 * stateXml and stateBlob, or by saving another processor. They restore them into a processor and
 * read the result back through its getters and readParams. The last two tests count a listener's
 * notices, so they attach it after preparing the processor and remove it before it goes out of
 * scope.
 */
#include "ProcessorFixture.h"

#include "keybus/TestRegion.h"

#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
// Gives only the XML text; the result still has to go through stateBlob before a processor can
// restore it. With empty attributes the root carries none of the three settings, which is how the
// missing-value cases are made.
juce::String stateXml (const juce::String& attributes, const juce::String& params = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QF8526 " + attributes + ">" + params + "</QF8526>";
}
} // namespace

TEST (State, AFreshSaveHoldsEveryParameterAndTheThreeSettings)
{
    QF8526Processor p;
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    // JUCE puts a 4-byte magic and a 4-byte length before the text, so a blob of 8 bytes or fewer
    // carries no XML.
    ASSERT_GT (blob.getSize(), 8u);
    EXPECT_EQ (std::memcmp (blob.getData(), "VC2!", 4), 0);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "QF8526");
    // The saved number is the float 0.85f widened to double, which is not the double 0.85, so the
    // exact comparison needs the cast.
    EXPECT_EQ (xml->getDoubleAttribute ("uiScale"), static_cast<double> (0.85f));
    EXPECT_EQ (xml->getStringAttribute ("keySource"), "");
    EXPECT_EQ (xml->getDoubleAttribute ("keyDelayMs"), 0.0);
    // Seven knobs and five switches on each of two channels make 24, and link and key make 26.
    // Adding or removing a parameter changes this count.
    EXPECT_EQ (xml->getNumChildElements(), 26);
}

TEST (State, RestoreFromATableOfBlobs)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
        bool recognised;
        float uiScale, keyDelayMs;
        const char* keySource;
    };
    const auto param = [] (const char* id, const char* value)
    { return juce::String ("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>"; };
    juce::MemoryBlock truncated = stateBlob (stateXml ("uiScale=\"1.5\""));
    // Half the bytes keep the header whole but end inside the XML, which then no longer parses.
    truncated.setSize (truncated.getSize() / 2);
    juce::MemoryBlock eightBytes = stateBlob (stateXml (""));
    eightBytes.setSize (8);
    juce::MemoryBlock wrongMagic = stateBlob (stateXml ("uiScale=\"1.5\""));
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    // Missing values are not treated alike: an absent zoom keeps the 0.5 set beforehand, while an
    // absent delay becomes 0 and an absent source becomes empty. Values that are not finite count
    // as absent, so an infinite delay gives 0 and not the 250 that 400 is cut to. A finite zoom
    // out of range is limited, even 1e300, which no float can hold.
    const Case cases[]{
        { "lower-case root",
          stateBlob ("<?xml version=\"1.0\"?> <qf8526 uiScale=\"1.25\" keySource=\"KICK\" keyDelayMs=\"12\"/>"), true,
          1.25f, 12.0f, "KICK" },
        { "key delay above the range", stateBlob (stateXml ("keyDelayMs=\"400\"")), true, 0.5f, 250.0f, "" },
        { "negative key delay", stateBlob (stateXml ("keyDelayMs=\"-3\"")), true, 0.5f, 0.0f, "" },
        { "missing zoom and source", stateBlob (stateXml ("")), true, 0.5f, 0.0f, "" },
        { "NaN and infinity",
          stateBlob (stateXml ("uiScale=\"nan\" keyDelayMs=\"inf\"", param ("thrA", "nan") + param ("outA", "inf"))),
          true, 0.5f, 0.0f, "" },
        { "huge zoom", stateBlob (stateXml ("uiScale=\"1e300\"")), true, 2.0f, 0.0f, "" },
        { "vanishing zoom", stateBlob (stateXml ("uiScale=\"-1e300\"")), true, QF8526Processor::kMinUiScale, 0.0f, "" },
        { "truncated", truncated, false, 0.5f, 7.0f, "SNARE" },
        { "wrong magic", wrongMagic, false, 0.5f, 7.0f, "SNARE" },
        { "8 bytes", eightBytes, false, 0.5f, 7.0f, "SNARE" },
        { "foreign root", stateBlob ("<?xml version=\"1.0\"?> <OTHER uiScale=\"2\"/>"), false, 0.5f, 7.0f, "SNARE" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QF8526Processor p;
        p.setUiScale (0.5f);
        // This delay, the source and the threshold differ from what a recognised blob without them
        // leaves, so an ignored blob can be told from one that reset them.
        p.setKeyDelayMs (7.0f);
        p.setKeySource ("SNARE");
        setParam (p, "thrA", -12.0f);
        setParam (p, "outA", 3.0f);
        p.setStateInformation (c.blob.getData(), static_cast<int> (c.blob.getSize()));
        EXPECT_FLOAT_EQ (p.getUiScale(), c.uiScale);
        EXPECT_FLOAT_EQ (p.getKeyDelayMs(), c.keyDelayMs);
        EXPECT_EQ (p.getKeySource(), c.keySource);
        const auto s = p.readParams();
        EXPECT_TRUE (std::isfinite (s.ch[0].thresholdDbu));
        EXPECT_TRUE (std::isfinite (s.ch[0].outputDb));
        // A recognised blob without a parameter gives it its default; an ignored one keeps it.
        EXPECT_FLOAT_EQ (static_cast<float> (s.ch[0].thresholdDbu), c.recognised ? 0.0f : -12.0f);
    }
}

TEST (State, SavingAfterRestoringReproducesTheRestoredValues)
{
    QF8526Processor source;
    setParam (source, "thrB", -17.5f);
    setParam (source, "ratioA", 0.8125f);
    setParam (source, "link", 0.0f);
    source.setUiScale (1.3f);
    source.setKeyDelayMs (42.0f);
    source.setKeySource ("OVERHEADS");
    juce::MemoryBlock first;
    source.getStateInformation (first);

    QF8526Processor restored;
    restored.setStateInformation (first.getData(), static_cast<int> (first.getSize()));
    juce::MemoryBlock second;
    restored.getStateInformation (second);
    // Byte equality covers every saved value at once; the checks after it show that the two equal
    // blobs carry the new values and not two sets of defaults.
    EXPECT_EQ (first, second);
    EXPECT_EQ (restored.getKeySource(), "OVERHEADS");
    EXPECT_NEAR (restored.readParams().ch[1].thresholdDbu, -17.5, 1e-5);
    EXPECT_FALSE (restored.readParams().link);
}

TEST (State, ARestoredKeySourceReportsItsLatencyWithinTheRestore)
{
    // A render may start as soon as the restore returns: by then the delay and the latency the
    // host reads agree (the VST3 entry point passes the notice on after the host's call).
    struct LatencyWatch : juce::AudioProcessorListener
    {
        int changes = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // Other kinds of change arrive here too, so only those that flag the latency count.
            changes += details.latencyChanged ? 1 : 0;
        }
    };
    QF8526Processor source;
    source.setKeySource ("KICK");
    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    QF8526Processor p;
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.getLatencySamples(), 49);
    LatencyWatch watch;
    // Attached only after preparing, so that a notice from prepareToPlay cannot enter the count.
    p.addListener (&watch);
    p.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_EQ (watch.changes, 1);
    EXPECT_EQ (p.getLatencySamples(), 49 + 512) << "the oversampling's 49 samples and one host block";
    // The watch is declared after p and destroyed before it, so p must let go of the pointer
    // first.
    p.removeListener (&watch);
}

TEST (State, TheHostHearsOfEverySettingOutsideTheParametersButNotOfItsOwnRestore)
{
    keybus::test::ScopedRegion bus{ "statechange" };
    QF8526Processor p (keybus::test::testRegion);
    p.prepareToPlay (48000.0, 512);
    SettingChangeCounter host;
    p.addListener (&host);
    const auto restore = [&] (const char* xml)
    {
        const auto blob = stateBlob (xml);
        p.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    };
    struct Step
    {
        const char* what;
        std::function<void()> change;
        int notices;
    };
    // The steps share one processor and their order matters: the repeated source is silent only
    // because the step before chose it, and 1.2503 only because 1.25 is already the zoom. The
    // restore changes both source and delay and still gives no notice.
    const Step steps[]{
        { "a key source chosen in the window", [&] { p.setKeySource ("KICK"); }, 1 },
        { "the same source again", [&] { p.setKeySource ("KICK"); }, 0 },
        { "a key delay set", [&] { p.setKeyDelayMs (12.0f); }, 1 },
        { "a zoom", [&] { p.setUiScale (1.25f); }, 1 },
        { "the window rounding its zoom to whole pixels as it opens", [&] { p.setUiScale (1.25f + 0.0003f); }, 0 },
        { "a restore", [&] { restore ("<QF8526 keySource=\"SNARE\" keyDelayMs=\"3\"/>"); }, 0 },
    };
    for (const auto& step : steps)
    {
        host.count = 0;
        step.change();
        EXPECT_EQ (host.count, step.notices) << step.what;
    }
    p.removeListener (&host);
}
