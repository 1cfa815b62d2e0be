/*
 * Checks how the compressor takes its key from a sender chosen by name: how the name is cut, how
 * the choice changes the latency, how a listener entry is taken and given back, and what a bad key
 * does to the output. A name set with setKeySource is looked up on the key bus once the processor
 * is prepared and runs with the key switch on. The sender is either a child process started by the
 * fixture or a keybus::Writer inside the test. The two sides meet in the shared region, whose
 * slots the tests read directly.
 */
#include "ProcessorFixture.h"
#include "keybus/TestRegion.h"
#include "keybus/Writer.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <limits>
#include <sys/wait.h>
#include <thread>
#include <vector>

using namespace testsupport;

TEST (KeySource, NamesAreCutTo23CharactersAndWholeUtf8Characters)
{
    QF8526Processor p;
    p.setKeySource ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"); // 30 characters
    EXPECT_EQ (p.getKeySource(), "ABCDEFGHIJKLMNOPQRSTUVW");
    EXPECT_STREQ (QF8526TestAccess::keyName (p), "ABCDEFGHIJKLMNOPQRSTUVW");
    // The name buffer has room for 23 bytes and the closing zero at index 23.
    EXPECT_EQ (QF8526TestAccess::keyName (p)[23], 0);

    const juce::String umlauts = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\x84"), 20);
    p.setKeySource (umlauts); // 20 characters, 40 bytes
    EXPECT_EQ (p.getKeySource(), umlauts);
    // The setting is limited in characters, so all 20 stay, but the buffer is limited in bytes. At
    // 2 bytes each, 11 characters take 22; a twelfth would need bytes 23 and 24 and be cut in
    // half, so it is left out.
    EXPECT_EQ (std::strlen (QF8526TestAccess::keyName (p)), 22u); // 11 whole characters
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (QF8526TestAccess::keyName (p))), umlauts.substring (0, 11));
}

TEST (KeySource, InvalidUtf8FromTheBusIsDroppedByteByByte)
{
    struct Case
    {
        const char* bytes;
        const char* kept;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows: "\xffCD"
    // would be one escape, not a byte and two letters. In the last case the ten bad bytes must go
    // before the cut to 23; cut first, only 13 letters would be left.
    const Case cases[]{
        { "AB\xfe\xff"
          "CD",
          "ABCD" },
        { "\xc3"
          "X\xe2\x82"
          "Y",
          "XY" }, // cut characters
        { "\xc0\xaf"
          "Z\xed\xa0\x80",
          "Z" }, // overlong form, surrogate
        { "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
          "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
          "ABCDEFGHIJKLMNOPQRSTUVW" },
    };
    QF8526Processor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kept);
        p.setKeySource (juce::String::fromUTF8 (c.bytes));
        EXPECT_EQ (p.getKeySource(), c.kept);
        EXPECT_STREQ (QF8526TestAccess::keyName (p), c.kept);
    }
}

TEST (KeySource, LatencyFollowsTheChoiceOncePrepared)
{
    QF8526Processor p;
    p.setKeySource ("KICK"); // before prepareToPlay: nothing reported yet
    EXPECT_FALSE (QF8526TestAccess::keyFromBus (p));
    EXPECT_EQ (p.getLatencySamples(), 0);

    p.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (QF8526TestAccess::keyFromBus (p));
    // 49 samples of the processor's own, plus the prepared block length of 512 for the key bus.
    EXPECT_EQ (p.getLatencySamples(), 49 + 512);
    // Choosing the same sender again must not add the delay a second time.
    p.setKeySource ("KICK");
    EXPECT_EQ (p.getLatencySamples(), 49 + 512);
    // Clearing the choice takes the key bus part off again without a new prepareToPlay.
    p.setKeySource ("");
    EXPECT_FALSE (QF8526TestAccess::keyFromBus (p));
    EXPECT_EQ (p.getLatencySamples(), 49);
}

namespace
{
/** A QF.8526 keyed from a sender in another process, on a test key bus. */
struct KeyBusKeying : ::testing::Test
{
    keybus::test::ScopedRegion bus{ "keying" };
    pid_t child = -1;

    // Starts the helper program as a sender on this test's region. The child leaves through _exit
    // if the helper cannot be run, so that it does not run the exit handlers copied from the test.
    // The fixture remembers one child, so call this once per test.
    void startSender (const char* name, const char* hostStart)
    {
        child = ::fork();
        if (child == 0)
        {
            ::execl (KEYBUS_WRITER_HELPER, KEYBUS_WRITER_HELPER, bus.name.c_str(), name, "256", "100000000", hostStart,
                     static_cast<char*> (nullptr));
            ::_exit (127);
        }
        // Waits up to 200 × 10 ms = 2 s for 8192 frames to be written. It looks at slot 0, where
        // the only sender of a fresh region is expected. Running out of time is not reported here;
        // the test's own checks then fail.
        for (int i = 0; i < 200 && bus.region->slots[0].writePos < 8192; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    // Runs after a failed assertion too, so no sender outlives its test; waitpid reaps the killed
    // child.
    void TearDown() override
    {
        // The child stays at -1 if none was started or the fork failed, and kill with -1 would
        // signal every process the user may signal.
        if (child > 0)
        {
            ::kill (child, SIGKILL);
            ::waitpid (child, nullptr, 0);
        }
    }
    // The host's buffer, made once: a count of allocations while processing sees the processor's alone.
    juce::AudioBuffer<float> hostBlock{ 2, 512 };
    juce::MidiBuffer hostMidi;

    void run (QF8526Processor& p, int blocks, float level)
    {
        // The level is written again for each block, since processBlock leaves its output in the
        // buffer.
        for (int n = 0; n < blocks; ++n)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    hostBlock.setSample (c, i, level);
            p.processBlock (hostBlock, hostMidi);
        }
    }
};
} // namespace

TEST_F (KeyBusKeying, ASenderInAnotherProcessKeysTheDetectors)
{
    startSender ("KICK", "none");
    QF8526Processor p (keybus::test::testRegion);
    setParam (p, "key", 1.0f);
    setParam (p, "thrA", -20.0f);
    p.setKeySource ("KICK");
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.getLatencySamples(), 49 + 512);

    run (p, 20, 0.001f); // quiet programme; the sender's frames are huge numbers
    EXPECT_TRUE (p.hasKeySignal());
    EXPECT_GT (p.readMeters().grDb[0], 10.0f);
    const keybus::Slot& slot = bus.region->slots[0];
    // The listener entry in the sender's slot must hold this reader's id at the index the reader
    // remembers.
    EXPECT_EQ (slot.readerIds[QF8526TestAccess::keyReader (p).readerIndex], QF8526TestAccess::keyReader (p).readerId);

    {
        // Counted only after 20 blocks, when the sender has been found and the entry taken, so
        // this is the steady state.
        ScopedAllocationCount allocations;
        run (p, 20, 0.001f);
        EXPECT_EQ (allocations.count(), 0);
    }

    setParam (p, "key", 0.0f); // switch off: no listener entry, programme still delayed
    run (p, 2, 0.001f);
    EXPECT_FALSE (p.hasKeySignal());
    EXPECT_EQ (QF8526TestAccess::keyReader (p).keySlot, nullptr);
    // Looks through all entries, not just the old index, so an id left anywhere in the slot is
    // found.
    for (const auto id : slot.readerIds)
        EXPECT_NE (id, QF8526TestAccess::keyReader (p).readerId);
    // The latency hangs on the chosen sender and not on the switch, so switching the key off does
    // not shift the track.
    EXPECT_EQ (p.getLatencySamples(), 49 + 512);
}

TEST_F (KeyBusKeying, TheProgrammeIsDelayedByKeyBusDelayAndAnUnknownSenderGivesNoKey)
{
    QF8526Processor p (keybus::test::testRegion);
    makeTransparent (p);
    setParam (p, "key", 1.0f);
    p.setKeySource ("NOBODY");
    p.prepareToPlay (48000.0, 256);
    EXPECT_FALSE (p.hasKeySignal());

    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    const int latency = p.getLatencySamples();
    int found = -1;
    // The impulse goes into the first block only. With a latency of 49 + 256 = 305 it appears in
    // the second block at index 49, found as 256 + 49; the bound allows three blocks before the
    // search gives up.
    for (int n = 0; n * 256 <= latency + 256 && found < 0; ++n)
    {
        block.clear();
        if (n == 0)
            block.setSample (0, 0, 0.5f);
        p.processBlock (block, midi);
        // The impulse is 0.5, so 0.3 lets smaller ripple around it pass unnoticed.
        if (block.getMagnitude (0, 0, 256) > 0.3f)
            found = n * 256 + peakIndex (block, 0);
    }
    EXPECT_EQ (found, latency);
    EXPECT_EQ (latency, 49 + 256);
}

TEST_F (KeyBusKeying, DestroyingTheProcessorFreesItsListenerEntry)
{
    startSender ("HAT", "none");
    int index = -1;
    {
        // The inner scope ends the processor's life while the region and the sender stay, so the
        // entry can be looked at afterwards.
        QF8526Processor p (keybus::test::testRegion);
        setParam (p, "key", 1.0f);
        p.setKeySource ("HAT");
        p.prepareToPlay (48000.0, 512);
        run (p, 2, 0.0f);
        index = QF8526TestAccess::keyReader (p).readerIndex;
        ASSERT_GE (index, 0);
        EXPECT_NE (bus.region->slots[0].readerIds[index], 0u);
    }
    EXPECT_EQ (bus.region->slots[0].readerIds[index], 0u);
    // The time stamp is cleared with the id, so the entry is left as empty as an unused one.
    EXPECT_EQ (bus.region->slots[0].readerBeatMs[index], 0);
}

// Long host blocks at any rate: the key is read no further back than the ring holds clear of the
// writer (65536 frames less a writer's piece of 8192), the longest delay held to what leaves room
// for that and a sender one block ahead, and what the window is told is the delay honoured.
TEST_F (KeyBusKeying, HostBlocksOf65536SamplesKeepTheKeyReadInsideTheRingAtEveryRate)
{
    struct Case
    {
        double rate;
        float heldMs; // worked by hand: (57344 - 2 × 8192) / rate, or the whole 250 ms
    };
    // 250 ms at 48 kHz is 12000 samples and fits in the 40960 available. At 384 kHz it would be
    // 96000 samples, so the delay is held to about 106.7 ms, and at 768 kHz to about 53.3 ms.
    for (const Case c :
         { Case{ 48000.0, 250.0f }, Case{ 384000.0, 40960.0f / 384.0f }, Case{ 768000.0, 40960.0f / 768.0f } })
    {
        SCOPED_TRACE (c.rate);
        keybus::test::ScopedRegion ownBus{ "rates" };
        keybus::Writer writer (keybus::test::testRegion);
        writer.stageName ("BIG");
        QF8526Processor p (keybus::test::testRegion);
        setParam (p, "key", 1.0f);
        p.setKeySource ("BIG");
        p.setKeyDelayMs (250.0f);
        p.prepareToPlay (c.rate, 65536);
        // A host block of 65536 is worked off in 8 chunks of 8192, and the latency grows by one
        // chunk, not by the whole host block.
        EXPECT_EQ (QF8526TestAccess::maxChunk (p), 8192);
        EXPECT_EQ (p.getLatencySamples(), 49 + 8192);
        EXPECT_NEAR (p.getHeldKeyDelayMs(), c.heldMs, 1e-3f);
        EXPECT_EQ (p.getKeyDelayMs(), 250.0f); // the setting itself stays as the user made it

        TestPlayHead head;
        p.setPlayHead (&head);
        std::vector<float> ones (65536, 0.5f);
        juce::AudioBuffer<float> block (2, 65536);
        juce::MidiBuffer midi;
        for (int n = 0; n < 4; ++n)
        {
            ASSERT_NE (writer.ensureSlot(), nullptr);
            // The sender writes its whole block before the compressor reads, which puts it a full
            // host block ahead: the furthest back the reads have to go.
            writer.writeBlock (ones.data(), ones.data(), 65536, head.position, true);
            block.clear();
            p.processBlock (block, midi);
            EXPECT_TRUE (p.hasKeySignal());
            const auto& reader = QF8526TestAccess::keyReader (p);
            const int64_t written = writer.currentSlot()->writePos;
            // Taking 8192 off the read position gives the start of the last chunk read. The
            // distance from there to the writer may be at most 65536 - 8192 = 57344 frames.
            EXPECT_LE (written - (reader.keyReadPos - 8192), keybus::kRingFrames - 8192) << "block " << n;
            head.position += 65536;
        }
    }
}

// Without prepareToPlay no delay is in place, so both calls must leave the sample at index 3
// unchanged.
TEST (KeySource, ProcessingBeforePrepareWithASenderChosenIsHarmless)
{
    keybus::test::ScopedRegion bus{ "unprepared" };
    QF8526Processor p (keybus::test::testRegion);
    setParam (p, "key", 1.0f);
    p.setKeySource ("KICK");
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    block.setSample (0, 3, 0.25f);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    p.processBlockBypassed (block, midi);
    EXPECT_EQ (block.getSample (0, 3), 0.25f);
}

TEST_F (KeyBusKeying, NonFiniteKeyOrProgrammeNeverLeavesTheOutputNonFinite)
{
    keybus::Writer writer (keybus::test::testRegion);
    writer.stageName ("BAD");
    QF8526Processor p (keybus::test::testRegion);
    keyBySender (p, "BAD");

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // Every key sample gets the given value but only every seventh programme sample, 74 of 512, so
    // bad and ordinary samples meet within one block.
    const auto runBlock = [&] (float key, float programme)
    {
        std::vector<float> keys (512, key);
        ASSERT_NE (writer.ensureSlot(), nullptr);
        writer.writeBlock (keys.data(), keys.data(), 512, 0, false);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, i % 7 == 0 ? programme : 0.1f);
        p.processBlock (block, midi);
    };
    // 3e38 is finite, but squaring or doubling it overflows a float; 1e-42 is a subnormal.
    for (const float bad : { nan, inf, -inf, 3e38f, 1e-42f })
    {
        SCOPED_TRACE (bad);
        for (int n = 0; n < 10; ++n)
        {
            runBlock (bad, bad);
            ASSERT_TRUE (allFinite (block, p)) << "block " << n;
        }
        // One ordinary block after ten bad ones shows whether a bad value stayed behind in a
        // filter, detector or delay.
        runBlock (0.1f, 0.1f);
        ASSERT_TRUE (allFinite (block, p));
    }
}
