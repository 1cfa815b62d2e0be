#include "compressor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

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
    const Case cases[]{
        { "mono in, stereo out", layout (Set::mono(), Set::stereo(), {}), false },
        { "mono in and out", layout (Set::mono(), Set::mono(), {}), true },
        { "stereo, side-chain disabled", layout (Set::stereo(), Set::stereo(), Set::disabled()), true },
        { "stereo, 5.1 side-chain", layout (Set::stereo(), Set::stereo(), Set::create5point1()), false },
        { "stereo, mono side-chain", layout (Set::stereo(), Set::stereo(), Set::mono()), true },
        { "quadraphonic main", layout (Set::quadraphonic(), Set::quadraphonic(), {}), false },
        { "no main buses", juce::AudioProcessor::BusesLayout{}, false },
    };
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

    EXPECT_EQ (p.meterGrDb[1].load(), 0.0f);
    EXPECT_EQ (p.meterInDb[0].load(), -100.0f);
    EXPECT_EQ (p.meterOutDb[1].load(), -100.0f);
    EXPECT_EQ (p.meterGateGain[0].load(), 1.0f);
    EXPECT_FALSE (p.keySignal.load());
    EXPECT_EQ (p.mainChannels.load(), 2);
    EXPECT_FLOAT_EQ (p.uiScale.load(), 0.85f);
    EXPECT_TRUE (p.keySource.isEmpty());
    EXPECT_EQ (p.keyDelayMs.load(), 0.0f);
    EXPECT_EQ (p.maxChunk, 512);
    EXPECT_EQ (p.keyBusDelay, 512);
    EXPECT_EQ (p.sampleRate, 0.0);
    EXPECT_FALSE (p.keyFromBus.load());
    EXPECT_EQ (p.keyReader.readerIndex, -1);
    EXPECT_EQ (p.keyReader.readerId & 1u, 1u);
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST (ProcessorShell, StandaloneStartSwitchesTheSideChainOff)
{
    // What the standalone host does before the audio device opens.
    QF8526Processor p;
    p.enableAllBuses();
    p.disableNonMainBuses();
    p.setRateAndBufferSizeDetails (44100.0, 512);
    EXPECT_EQ (p.getChannelCountOfBus (true, 1), 0);
    EXPECT_EQ (p.getSampleRate(), 44100.0);
    EXPECT_EQ (p.getBlockSize(), 512);
}
