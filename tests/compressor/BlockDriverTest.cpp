/*
 * Feeds the compressor hand-made blocks and checks when samples come out, how long blocks are
 * split, what bypass does and which channels reach the detectors. Each test sets the bus layout
 * and most parameters first, then calls prepareToPlay and only then reads the latency, because
 * that call fixes latency and chunk size. The blocks are processed in place, so input has to be
 * written again wherever a test needs it fresh. Inner values come through QF8526TestAccess.
 */
#include "ProcessorFixture.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace testsupport;

// One impulse at sample 0 must peak at the index the host is told. A single block is processed, so
// the latency has to be below 256 at each rate.
TEST (BlockDriver, AnImpulseLeavesExactlyAtTheReportedLatency)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        QF8526Processor p;
        makeTransparent (p);
        p.prepareToPlay (rate, 256);
        const int latency = p.getLatencySamples();
        // No sender is chosen here, so no key bus delay is added and osLatency is the whole
        // figure.
        EXPECT_EQ (latency, QF8526TestAccess::osLatency (p));
        EXPECT_GT (latency, 0);

        juce::AudioBuffer<float> block (2, 256);
        block.clear();
        block.setSample (0, 0, 0.5f);
        block.setSample (1, 0, 0.5f);
        juce::MidiBuffer midi;
        p.processBlock (block, midi);
        EXPECT_EQ (peakIndex (block, 0), latency);
        EXPECT_EQ (peakIndex (block, 1), latency);
    }
}

TEST (BlockDriver, HostBypassDelaysByTheLatencyBitExactly)
{
    QF8526Processor p;
    p.prepareToPlay (48000.0, 64);
    const int latency = p.getLatencySamples();
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    block.clear();
    block.setSample (0, 0, 0.25f);
    // A different place, level and sign from channel 0, so that swapped channels would show.
    block.setSample (1, 1, -0.5f);
    p.processBlockBypassed (block, midi);
    // Feeds silence until the block holding output sample number latency has been made. A latency
    // of 49 needs no extra block; one of 100 would need one, with the impulse at 100 % 64 = 36.
    // Both impulses are looked for in this last block, so latency % 64 must be below 63.
    for (int extra = 0; latency >= 64 * (extra + 1); ++extra)
    {
        block.clear();
        p.processBlockBypassed (block, midi);
    }
    EXPECT_EQ (block.getSample (0, latency % 64), 0.25f);
    EXPECT_EQ (block.getSample (1, (latency + 1) % 64), -0.5f);
    // No sample of the block is louder than the impulse, so it was neither doubled nor mixed with
    // the other channel.
    EXPECT_EQ (block.getMagnitude (0, 0, 64), 0.25f);
}

// The buffer has two channels but the bus has one. Channel 1 does not belong to the processor, so
// its sample must stay at index 0 while channel 0 is delayed.
TEST (BlockDriver, MonoBusBypassDelaysOnlyChannelZero)
{
    QF8526Processor p;
    ASSERT_TRUE (p.setBusesLayout (
        { { juce::AudioChannelSet::mono(), juce::AudioChannelSet::disabled() }, { juce::AudioChannelSet::mono() } }));
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.getMainChannels(), 1);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    block.setSample (0, 0, 1.0f);
    block.setSample (1, 0, 1.0f);
    juce::MidiBuffer midi;
    p.processBlockBypassed (block, midi);
    EXPECT_EQ (block.getSample (0, p.getLatencySamples()), 1.0f);
    EXPECT_EQ (block.getSample (1, 0), 1.0f);
}

// A block longer than announced gives what the same frames in announced blocks give, to the bit.
// The two runs are made one after the other: instances alive together start their tone responses'
// partitions at different points, which changes the last bits.
TEST (BlockDriver, LongBlocksAreCutIntoChunksAlongTheTimeline)
{
    juce::Random random (3);
    juce::AudioBuffer<float> input (2, 1000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            input.setSample (c, i, random.nextFloat() - 0.5f);

    // Renders the same input in one call or in two, each time with a new processor and a play head
    // starting at 48000.
    const auto render = [&] (bool whole)
    {
        QF8526Processor p;
        TestPlayHead head;
        head.position = 48000;
        p.setPlayHead (&head);
        setParam (p, "thrA", -30.0f);
        p.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> block (input);
        juce::MidiBuffer midi;
        if (whole)
        {
            p.processBlock (block, midi);
            EXPECT_EQ (QF8526TestAccess::playPos (p), 48000 + 1000); // advanced by 512, then by 488
            EXPECT_TRUE (QF8526TestAccess::playPosValid (p));
            return block;
        }
        // These two buffers refer to the samples of block and copy nothing, so both halves of the
        // output end up in the block that is returned.
        juce::AudioBuffer<float> first (block.getArrayOfWritePointers(), 2, 0, 512);
        juce::AudioBuffer<float> second (block.getArrayOfWritePointers(), 2, 512, 488);
        p.processBlock (first, midi);
        // In the two-call run the host moves the position; in the one-call run the processor has
        // to count on by itself between its chunks.
        head.position += 512;
        p.processBlock (second, midi);
        return block;
    };
    const auto a = render (true), b = render (false);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << c << ":" << i;
}

// A host may announce 0. The chunk length is then held at 1, so the 16 samples below run as 16
// chunks, and the key bus delay follows the chunk length.
TEST (BlockDriver, ABlockSizeOfZeroPreparesForOneSampleChunks)
{
    QF8526Processor p;
    p.prepareToPlay (48000.0, 0);
    EXPECT_EQ (QF8526TestAccess::maxChunk (p), 1);
    EXPECT_EQ (QF8526TestAccess::keyBusDelay (p), 1);
    juce::AudioBuffer<float> block (2, 16);
    block.clear();
    block.setSample (0, 3, 0.5f);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    EXPECT_TRUE (std::isfinite (block.getSample (0, 15)));
}

TEST (BlockDriver, SideChainKeysTheDetectorsOnlyWithTheKeySwitchOn)
{
    for (const auto& sideChain : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        SCOPED_TRACE (sideChain.getDescription().toStdString());
        QF8526Processor p;
        ASSERT_TRUE (
            p.setBusesLayout ({ { juce::AudioChannelSet::stereo(), sideChain }, { juce::AudioChannelSet::stereo() } }));
        setParam (p, "ratioA", 1.0f);
        setParam (p, "thrA", -20.0f);
        p.prepareToPlay (48000.0, 256);
        // 4 channels with a stereo side chain, 3 with a mono one; the side chain starts at channel
        // 2.
        const int total = p.getTotalNumInputChannels();
        juce::AudioBuffer<float> block (total, 256);
        juce::MidiBuffer midi;
        // Refills the block on every pass because processing overwrites it. 20 blocks of 256
        // samples give the detectors about 107 ms to settle.
        const auto run = [&]
        {
            for (int n = 0; n < 20; ++n)
            {
                block.clear();
                for (int c = 2; c < total; ++c)
                    for (int i = 0; i < 256; ++i)
                        block.setSample (c, i, (i % 2 == 0) ? 0.9f : -0.9f); // loud key
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        block.setSample (c, i, 0.001f); // quiet programme
                p.processBlock (block, midi);
            }
        };
        run();
        // The side chain counts as a key signal even while the switch is off; only the detection
        // ignores it.
        EXPECT_TRUE (p.hasKeySignal());
        EXPECT_LT (p.readMeters().grDb[0], 0.01f); // key switch off: detection from the programme

        setParam (p, "key", 1.0f);
        run();
        EXPECT_GT (p.readMeters().grDb[0], 10.0f);
        // The second channel must be reduced too, also when the side chain has a single channel.
        EXPECT_GT (p.readMeters().grDb[1], 10.0f);
    }
}

TEST (BlockDriver, SteadyStateProcessingAllocatesNothing)
{
    QF8526Processor p;
    ASSERT_TRUE (p.setBusesLayout (
        { { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() }, { juce::AudioChannelSet::stereo() } }));
    setParam (p, "key", 1.0f);
    setParam (p, "gthrA", 0.5f);
    p.prepareToPlay (48000.0, 512);
    // Twice the prepared length, so each call has to be split; the four channels are programme and
    // side chain.
    juce::AudioBuffer<float> block (4, 1024);
    juce::Random random (1);
    juce::MidiBuffer midi;
    const auto fill = [&]
    {
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 1024; ++i)
                block.setSample (c, i, random.nextFloat() - 0.5f);
    };
    fill();
    // Long blocks, then the lengths at which the tone response's partitions fill at different
    // points of a call and the sampler's lines move back to their start.
    std::vector<std::unique_ptr<juce::AudioBuffer<float>>> pieces;
    // The pieces refer to the start of block's memory. They are made before the counter below, so
    // their own allocations are not counted.
    for (const int n : { 1, 7, 63, 64, 65, 333, 511 })
        pieces.push_back (std::make_unique<juce::AudioBuffer<float>> (block.getArrayOfWritePointers(), 4, n));
    ScopedAllocationCount allocations;
    for (int n = 0; n < 50; ++n)
    {
        p.processBlock (block, midi);
        // Alternating with bypass covers the change between the two paths as well as each path
        // itself.
        p.processBlockBypassed (block, midi);
    }
    for (int round = 0; round < 40; ++round)
        for (auto& piece : pieces)
            p.processBlock (*piece, midi);
    EXPECT_EQ (allocations.count(), 0);
    EXPECT_TRUE (p.hasKeySignal());
}
