#include "keybus/Reader.h"
#include "keybus/Writer.h"

#include "TestRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace keybus;

namespace
{
/** Frame f of a test sender carries f on the left and -f on the right. */
struct ReaderTest : ::testing::Test
{
    // Declared first, so the region exists before the writer and the reader and outlasts both.
    test::ScopedRegion bus{ "reader" };
    Writer writer{ test::testRegion, test::testClock };
    Reader reader{ test::testRegion, test::testClock };
    // Room for 4096 frames, the most that read() may be asked for.
    std::vector<float> out0 = std::vector<float> (4096), out1 = std::vector<float> (4096);
    // 48 kHz, no extra key delay, a lag of 512 frames and no valid play position. Tests change
    // single fields before a read.
    ReadTiming timing{ 48000.0, 0.0f, 512, 0, false };

    void SetUp() override
    {
        // The name is staged before the slot is claimed, so the slot can be found as KICK from the
        // start.
        writer.stageName ("KICK");
        ASSERT_NE (writer.ensureSlot(), nullptr);
    }

    void send (int frames, int64_t hostPos = 0, bool timed = false)
    {
        Slot* s = writer.currentSlot();
        std::vector<float> l (static_cast<size_t> (frames)), r (static_cast<size_t> (frames));
        for (int i = 0; i < frames; ++i)
        {
            // Counts on from the slot's write position, so values continue across calls. A float
            // holds such whole numbers exactly up to 16777216.
            l[static_cast<size_t> (i)] = static_cast<float> (s->writePos + i);
            r[static_cast<size_t> (i)] = -l[static_cast<size_t> (i)];
        }
        writer.writeBlock (l.data(), r.data(), frames, hostPos, timed);
    }

    bool read (int n, const char* name = "KICK")
    {
        char wanted[kNameBytes] = {};
        // The buffer is zeroed and at most kNameBytes - 1 characters are copied, so the name
        // always ends in a zero.
        std::strncpy (wanted, name, kNameBytes - 1);
        return reader.read (wanted, n, timing, out0.data(), out1.data());
    }

    Slot& slot() { return *writer.currentSlot(); }
};
} // namespace

TEST_F (ReaderTest, FirstReadStartsLagFramesBehindTheWriterAndThenReadsOn)
{
    send (5000);
    timing.keyDelayMs = 10.0f; // 480 frames at 48 kHz, plus keyBusDelay 512
    ASSERT_TRUE (read (256));
    EXPECT_EQ (out0[0], 5000.0f - 992.0f);
    EXPECT_EQ (out1[255], -(5000.0f - 992.0f + 255.0f));
    // A read also registers the reader: its id and the current time stand in the entry it holds.
    EXPECT_EQ (slot().readerIds[reader.readerIndex], reader.readerId);
    EXPECT_EQ (slot().readerBeatMs[reader.readerIndex], test::testNow());

    send (256);
    ASSERT_TRUE (read (256));
    EXPECT_EQ (out0[0], 5000.0f - 992.0f + 256.0f); // continuous
}

TEST_F (ReaderTest, KeyDelayIsClampedAndAShortHistoryIsReadFromFrameZero)
{
    struct Case
    {
        float delayMs;
        int64_t expectedLag;
    };
    // 300 ms would be 14400 frames but is held to 12000, which is 250 ms, so the read starts at
    // 20000 - 12512 = 7488. A negative delay counts as none and starts at 19488.
    const Case cases[]{ { 300.0f, 12000 + 512 }, { -5.0f, 512 } };
    send (20000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.delayMs);
        // Lets the next read start afresh with the new delay instead of reading on.
        reader.detach();
        timing.keyDelayMs = c.delayMs;
        ASSERT_TRUE (read (128));
        EXPECT_EQ (out0[0], static_cast<float> (20000 - c.expectedLag));
    }

    test::ScopedRegion fresh{ "short" };
    Writer young (test::testRegion, test::testClock);
    young.stageName ("YOUNG");
    ASSERT_NE (young.ensureSlot(), nullptr);
    std::vector<float> ones (100, 1.0f);
    Reader r2 (test::testRegion, test::testClock);
    char wanted[kNameBytes] = "YOUNG";
    // Fewer frames than asked for: the rest of the ring is not this sender's yet.
    young.writeBlock (ones.data(), ones.data(), 32, 0, false);
    EXPECT_FALSE (r2.read (wanted, 64, timing, out0.data(), out1.data()));
    // out0 still held samples from the reads above, so the refused read must have written the
    // zeros itself.
    EXPECT_TRUE (std::all_of (out0.begin(), out0.begin() + 64, [] (float s) { return s == 0.0f; }));
    young.writeBlock (ones.data(), ones.data(), 68, 0, false);
    ASSERT_TRUE (r2.read (wanted, 64, timing, out0.data(), out1.data()));
    // 100 frames are fewer than the lag of 512, so the start is held at 0 and the position is 64
    // after the read.
    EXPECT_EQ (r2.keyReadPos, 64); // started at frame 0
}

TEST_F (ReaderTest, TimelineAlignsTheKeyAndResynchronisesWhenPlaybackJumps)
{
    // The sender's block starting at frame 0 played at host position 100000.
    send (8192, 100000, true);
    timing.playPosValid = true;
    // Host position 104096 is the sender's frame 4096, and the lag takes it to 3584.
    timing.playPos = 100000 + 4096;
    ASSERT_TRUE (read (256));
    EXPECT_EQ (out0[0], 4096.0f - 512.0f); // the frame sent lag samples earlier on the timeline

    timing.playPos = 100000 + 6000; // playback moved: aligned again in the first chunk
    ASSERT_TRUE (read (256));
    EXPECT_EQ (out0[0], 6000.0f - 512.0f);

    // The aligned start would be 8500 - 512 = 7988, and 7988 + 256 = 8244 is past the 8192 written
    // frames. The reader goes on from 5744 instead.
    timing.playPos = 100000 + 8500; // would read beyond the writer: continue instead
    ASSERT_TRUE (read (256));
    EXPECT_EQ (out0[0], 6000.0f - 512.0f + 256.0f);
}

// The ring holds 65536 frames and a writer publishes at most 8192 at once, so a read may start at
// most 57344 frames behind the writer, and a sender may run one host block (here 8192) ahead of
// the compressor's chunk: above about 200 kHz the longest key delay (250 ms) and a programme delay
// of 8192 do not fit. The delay is then held to what does, the key stays aligned on the timeline
// by that lag, and every frame read is one the writer had published.
TEST_F (ReaderTest, AtVeryHighRatesTheKeyDelayIsHeldToTheRingAndEveryFrameReadWasWritten)
{
    struct Case
    {
        double rate;
        double heldMs; // worked by hand: (57344 - 2 × 8192) / rate, or the whole 250 ms
        int64_t lag;
    };
    const Case cases[]{
        { 48000.0, 250.0, 12000 + 8192 },
        { 352800.0, 40960.0 / 352.8, 49152 },
        { 384000.0, 40960.0 / 384.0, 49152 },
        { 768000.0, 40960.0 / 768.0, 49152 },
    };
    constexpr int n = 4096;
    constexpr int64_t hostStart = 1000000;
    out0.resize (n);
    out1.resize (n);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        EXPECT_NEAR (Reader::heldKeyDelayMs (250.0, c.rate, 8192), c.heldMs, 1e-9);
        timing = { c.rate, 250.0f, 8192, 0, true };
        reader.detach();
        for (int block = 0; block < 40; ++block)
        {
            const int64_t w = slot().writePos;
            send (8192, hostStart + w, true);
            // The compressor's chunk sits within the block the sender has just published.
            timing.playPos = hostStart + w + 2048;
            if (w + 2048 < c.lag)
                continue; // no history that far back yet
            ASSERT_TRUE (read (n));
            const int64_t start = w + 2048 - c.lag;
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (out0[static_cast<size_t> (i)], static_cast<float> (start + i))
                    << "block " << block << ", frame " << i;
        }
    }
}

TEST_F (ReaderTest, ContinuousReadResynchronisesWhenTooFarBehindOrAhead)
{
    send (4096);
    ASSERT_TRUE (read (256)); // starts at 4096 - 512
    send (4096);              // now 4096 + 512 - 256 behind + 4096 > lag + 2n + 2048
    ASSERT_TRUE (read (256));
    EXPECT_EQ (out0[0], 8192.0f - 512.0f);

    // 7936 + 256 is exactly the write position 8192, which is still allowed.
    ASSERT_TRUE (read (256)); // no new frames, but continuing still fits
    EXPECT_EQ (out0[0], 8192.0f - 256.0f);
    ASSERT_TRUE (read (256)); // would overtake the writer: back to lag behind
    EXPECT_EQ (out0[0], 8192.0f - 512.0f);
}

TEST_F (ReaderTest, FindsTheLowestSlotWithTheNameAndIgnoresStaleOrOtherNames)
{
    Writer other (test::testRegion, test::testClock), twin (test::testRegion, test::testClock);
    other.stageName ("SNARE");
    twin.stageName ("KICK");
    // Slots are given out from the lowest free one, and the fixture's writer already holds slot 0.
    ASSERT_EQ (other.ensureSlot(), &bus.region->slots[1]);
    ASSERT_EQ (twin.ensureSlot(), &bus.region->slots[2]);
    send (2048);
    ASSERT_TRUE (read (64));
    EXPECT_EQ (reader.keySlot, &bus.region->slots[0]);

    const std::vector<float> twinAudio (2048, 0.25f);
    twin.writeBlock (twinAudio.data(), twinAudio.data(), 2048, 0, false);
    test::testNow() += kLiveMs; // the first sender has gone quiet: still live at its limit …
    // Writing again renews the twin's heartbeat, so only the first sender is at its limit.
    twin.writeBlock (twinAudio.data(), twinAudio.data(), 2048, 0, false);
    // Detaching forces a new search by name. Otherwise the read could stay with the slot it
    // already holds.
    reader.detach();
    ASSERT_TRUE (read (64));
    EXPECT_EQ (reader.keySlot, &bus.region->slots[0]);
    test::testNow() += 1; // … and no longer a millisecond later
    twin.writeBlock (twinAudio.data(), twinAudio.data(), 2048, 0, false);
    reader.detach();
    ASSERT_TRUE (read (64));
    EXPECT_EQ (reader.keySlot, &bus.region->slots[2]);
    EXPECT_FALSE (read (64, "HAT"));
    EXPECT_EQ (out0[10], 0.0f);
    EXPECT_EQ (reader.keySlot, nullptr);
}

TEST_F (ReaderTest, ListenerEntriesAreTakenReleasedAndSharedByANinthReader)
{
    send (2048);
    // The readers are kept alive here, so their entries stay taken while the ninth one reads.
    std::vector<std::unique_ptr<Reader>> readers;
    for (int i = 0; i < kReaderEntries; ++i)
    {
        readers.push_back (std::make_unique<Reader> (test::testRegion, test::testClock));
        char wanted[kNameBytes] = "KICK";
        ASSERT_TRUE (readers.back()->read (wanted, 64, timing, out0.data(), out1.data()));
        EXPECT_EQ (readers.back()->readerIndex, i);
    }
    ASSERT_TRUE (read (64)); // the fixture's reader is the ninth
    // With no entry free, the low three bits of the id choose the one to share: an id of 13 would
    // give entry 5. The count of listeners below does not rise.
    EXPECT_EQ (reader.readerIndex, static_cast<int> (reader.readerId & 7u));
    EXPECT_EQ (countListeners (slot(), test::testNow()), kReaderEntries);

    const int shared = reader.readerIndex;
    const uint64_t holder = slot().readerIds[shared];
    reader.detach(); // leaves the shared entry alone
    EXPECT_EQ (slot().readerIds[shared], holder);

    readers[3]->detach();
    EXPECT_EQ (slot().readerIds[3], 0u);
    EXPECT_EQ (slot().readerBeatMs[3], 0);
    ASSERT_TRUE (read (64));
    EXPECT_EQ (reader.readerIndex, 3);
}

TEST_F (ReaderTest, AnEntrySilentFor1501MsIsTakenOver)
{
    send (2048);
    for (int k = 0; k < kReaderEntries; ++k)
    {
        // Made-up ids with a fresh beat fill the entries without needing real readers.
        slot().readerIds[k] = 1000u + static_cast<uint64_t> (k);
        slot().readerBeatMs[k] = test::testNow();
    }
    // One millisecond short of the limit. At exactly kReaderFreeMs, as set further down, the entry
    // may be taken.
    slot().readerBeatMs[5] = test::testNow() - (kReaderFreeMs - 1); // not yet free: the entry is shared
    ASSERT_TRUE (read (64));
    EXPECT_FALSE (reader.ownsEntry);
    reader.detach();
    slot().readerBeatMs[5] = test::testNow() - kReaderFreeMs;
    ASSERT_TRUE (read (64));
    EXPECT_EQ (reader.readerIndex, 5);
    EXPECT_EQ (slot().readerIds[5], reader.readerId);
}

TEST_F (ReaderTest, ARenamedSenderIsDroppedAtTheNextFullScan)
{
    send (4096);
    ASSERT_TRUE (read (32));
    writer.stageName ("OTHER");
    writer.tick();
    // Starts at 1, so the read that finally fails is counted too. The bound of 200 ends the loop
    // if the rename is never noticed.
    int chunks = 1;
    while (read (32) && chunks < 200)
        ++chunks;
    EXPECT_LE (chunks, Reader::kRecheckChunks);
    EXPECT_EQ (reader.keySlot, nullptr);
    // Dropping the sender also gives the listener entry back.
    EXPECT_EQ (slot().readerIds[0], 0u);
}

TEST_F (ReaderTest, ANewOwnerOfTheSlotIsNoticedAtOnce)
{
    send (4096);
    ASSERT_TRUE (read (32));
    // The owner's id is changed behind the reader's back. The very next read must fail, without
    // waiting for the full scan that a mere rename needs.
    slot().ownerId = 77; // taken over; the name is different now
    std::memcpy (slot().name, "BASS", 5);
    EXPECT_FALSE (read (32));
    EXPECT_EQ (reader.keySlot, nullptr);
}

TEST_F (ReaderTest, DamagedPositionsAndSamplesGiveSilenceNeverWildReads)
{
    send (4096);
    // With a lag of 512 the read starts at this frame, so the damaged samples are the first two it
    // returns. The mask turns a frame number into a place in the ring.
    slot().ring[0][(slot().writePos - 512) & kRingMask] = std::numeric_limits<float>::quiet_NaN();
    slot().ring[1][(slot().writePos - 512) & kRingMask] = std::numeric_limits<float>::infinity();
    slot().ring[0][(slot().writePos - 511) & kRingMask] = 3e38f; // finite: passes as it is
    timing.playPosValid = true;
    timing.playPos = 1000;
    slot().hostPosValid = 1;
    // The timeline cannot be used with this offset, so the read must succeed from its usual start
    // at the lag.
    slot().hostOffset = INT64_MIN; // would overflow the alignment
    ASSERT_TRUE (read (256));
    EXPECT_EQ (out0[0], 0.0f);
    EXPECT_EQ (out1[0], 0.0f);
    EXPECT_EQ (out0[1], 3e38f);

    for (const int64_t position : { int64_t{ -1 }, INT64_MIN, kMaxWritePos + 1, INT64_MAX })
    {
        SCOPED_TRACE (position);
        slot().writePos = position;
        // Filled with ones first, so the zero checked below must come from the refused read.
        std::fill (out0.begin(), out0.end(), 1.0f);
        EXPECT_FALSE (read (256));
        EXPECT_EQ (out0[255], 0.0f);
    }
}

TEST_F (ReaderTest, ASharedEntryIsLeftForAnOwnOneAsSoonAsOneIsFree)
{
    send (2048);
    for (int k = 0; k < kReaderEntries; ++k)
    {
        slot().readerIds[k] = 1000u + static_cast<uint64_t> (k);
        slot().readerBeatMs[k] = test::testNow();
    }
    ASSERT_TRUE (read (64));
    EXPECT_FALSE (reader.ownsEntry);
    slot().readerBeatMs[2] = test::testNow() - kReaderFreeMs; // that listener went away
    // No detach before this read: a reader that shares an entry looks for a free one while it
    // reads on.
    ASSERT_TRUE (read (64));
    EXPECT_TRUE (reader.ownsEntry);
    EXPECT_EQ (reader.readerIndex, 2);
    EXPECT_EQ (slot().readerIds[2], reader.readerId);

    slot().readerIds[2] = 555; // another reader took the entry after ours went quiet
    // The entry now carries another id, so detaching must leave it as it is.
    reader.detach();
    EXPECT_EQ (slot().readerIds[2], 555u);
}

// A ninth listener shares an entry whose holder has gone quiet (not yet long enough to be taken
// over); when another listener leaves, the ninth moves to the freed entry. It left no beat on the
// shared entry, so once the quiet holder's own liveness has run out the count is the listeners
// there are, and a sharer that stops listening leaves the shared entry as its holder left it.
TEST_F (ReaderTest, AListenerMovingFromASharedEntryIsCountedOnce)
{
    send (2048);
    const int64_t quietSince = test::testNow();
    for (int k = 0; k < kReaderEntries; ++k)
    {
        slot().readerIds[k] = 1000u + static_cast<uint64_t> (k);
        slot().readerBeatMs[k] = quietSince;
    }
    ASSERT_TRUE (read (64));
    ASSERT_FALSE (reader.ownsEntry);
    const int shared = reader.readerIndex;
    const int leaving = (shared + 1) % kReaderEntries;
    EXPECT_EQ (slot().readerBeatMs[shared], quietSince);

    const auto beatOthers = [&]
    {
        for (int k = 0; k < kReaderEntries; ++k)
            if (k != shared && k != leaving)
                slot().readerBeatMs[k] = test::testNow();
    };
    test::testNow() += 1000; // the shared entry's holder has stopped; the others beat on
    beatOthers();
    slot().readerIds[leaving] = 0; // a listener leaves, as detach leaves its entry
    slot().readerBeatMs[leaving] = 0;
    send (256); // the sender goes on too
    ASSERT_TRUE (read (64));
    EXPECT_EQ (reader.readerIndex, leaving);
    EXPECT_TRUE (reader.ownsEntry);

    test::testNow() = quietSince + kListenerMs; // the quiet holder's liveness has run out
    beatOthers();
    send (256);
    ASSERT_TRUE (read (64));
    EXPECT_EQ (countListeners (slot(), test::testNow()), kReaderEntries - 1); // six holders and the mover

    Reader ninth (test::testRegion, test::testClock);
    for (int k = 0; k < kReaderEntries; ++k)
        slot().readerBeatMs[k] = test::testNow();
    char wanted[kNameBytes] = "KICK";
    test::testNow() += 10;
    ASSERT_TRUE (ninth.read (wanted, 64, timing, out0.data(), out1.data()));
    ASSERT_FALSE (ninth.ownsEntry);
    const int ninthShared = ninth.readerIndex;
    const uint64_t holder = slot().readerIds[ninthShared];
    ninth.detach();
    EXPECT_EQ (slot().readerBeatMs[ninthShared], test::testNow() - 10);
    EXPECT_EQ (slot().readerIds[ninthShared], holder);
}
