/*
 * Checks what a host sees of the processor before any audio runs: which bus layouts it accepts,
 * what it answers when freshly built, and how its side-chain bus reacts to the standalone host's
 * start sequence. Each test builds its own processor and never calls prepareToPlay, so the values
 * read are those set at construction or by the calls in the test.
 */
#include "compressor/processor/PluginProcessor.h"
#include "support/ProcessorAccess.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// Adds the main input first and the side-chain second, as bus order gives them their roles. An
// empty optional leaves the second bus out, whereas Set::disabled() adds one without channels; the
// cases use both forms.
juce::AudioProcessor::BusesLayout layout (Set in, Set out, std::optional<Set> sideChain)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (in);
    l.outputBuses.add (out);
    if (sideChain)
        l.inputBuses.add (*sideChain);
    return l;
}
} // namespace

TEST (ProcessorShell, BusLayoutsAcceptedAndRefused)
{
    struct Case
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };
    // Mono and stereo are each accepted when input and output match, but mono into stereo is
    // refused. The side-chain may differ in width from the main bus, as the mono one beside stereo
    // shows.
    const Case cases[]{
        { "mono in, stereo out", layout (Set::mono(), Set::stereo(), {}), false },
        { "mono in and out", layout (Set::mono(), Set::mono(), {}), true },
        { "stereo, side-chain disabled", layout (Set::stereo(), Set::stereo(), Set::disabled()), true },
        { "stereo, 5.1 side-chain", layout (Set::stereo(), Set::stereo(), Set::create5point1()), false },
        { "stereo, mono side-chain", layout (Set::stereo(), Set::stereo(), Set::mono()), true },
        { "quadraphonic main", layout (Set::quadraphonic(), Set::quadraphonic(), {}), false },
        { "no main buses", juce::AudioProcessor::BusesLayout{}, false },
    };
    // One processor serves all cases, because the query does not apply the layout it is asked
    // about.
    QF8526Processor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (p.isBusesLayoutSupported (c.layout), c.accepted);
    }
}

TEST (ProcessorShell, BusesHostAnswersAndInitialMembers)
{
    QF8526Processor p;
    // These counts are asserted because getBus gives a null pointer for an index out of range.
    ASSERT_EQ (p.getBusCount (true), 2);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 1)->getName(), "Sidechain");
    EXPECT_FALSE (p.getBus (true, 1)->isEnabled());
    EXPECT_EQ (p.getBus (true, 0)->getCurrentLayout(), Set::stereo());

    EXPECT_EQ (p.getName(), "QF.8526");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 0.05);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");

    // Resting meters: no gain reduction, levels at -100 dB and a gate gain of 1, which is fully
    // open.
    EXPECT_EQ (p.readMeters().grDb[1], 0.0f);
    EXPECT_EQ (p.readMeters().inDb[0], -100.0f);
    EXPECT_EQ (p.readMeters().outDb[1], -100.0f);
    EXPECT_EQ (p.readMeters().gateGain[0], 1.0f);
    EXPECT_FALSE (p.hasKeySignal());
    EXPECT_EQ (p.getMainChannels(), 2);
    EXPECT_FLOAT_EQ (p.getUiScale(), 0.85f);
    EXPECT_TRUE (p.getKeySource().isEmpty());
    EXPECT_EQ (p.getKeyDelayMs(), 0.0f);
    EXPECT_EQ (QF8526TestAccess::maxChunk (p), 512);
    EXPECT_EQ (QF8526TestAccess::keyBusDelay (p), 512);
    // The rate stays zero until the processor is prepared.
    EXPECT_EQ (QF8526TestAccess::sampleRate (p), 0.0);
    EXPECT_FALSE (QF8526TestAccess::keyFromBus (p));
    EXPECT_EQ (QF8526TestAccess::keyReader (p).readerIndex, -1);
    EXPECT_EQ (QF8526TestAccess::keyReader (p).readerId & 1u, 1u);
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST (ProcessorShell, StandaloneStartSwitchesTheSideChainOff)
{
    // What the standalone host does before the audio device opens.
    QF8526Processor p;
    // The side-chain starts disabled, so enabling everything first gives the next call something
    // to switch off.
    p.enableAllBuses();
    p.disableNonMainBuses();
    // Records rate and block size without preparing the processor.
    p.setRateAndBufferSizeDetails (44100.0, 512);
    EXPECT_EQ (p.getChannelCountOfBus (true, 1), 0);
    EXPECT_EQ (p.getSampleRate(), 44100.0);
    EXPECT_EQ (p.getBlockSize(), 512);
}
