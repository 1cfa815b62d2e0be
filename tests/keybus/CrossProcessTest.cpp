/*
 * Checks the key bus between real processes: a forked helper writes into a shared region while
 * this process reads it or takes over its slot. Each test creates the region first, starts the
 * child on it and waits until the slot has enough frames before it reads. The region is declared
 * before the child, so the child is killed before the region goes. The sender moves on by itself,
 * so expected values come from positions loaded during the test, and real time passes while it
 * waits.
 */
#include "keybus/Reader.h"
#include "keybus/Writer.h"

#include "TestRegion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

using namespace keybus;
using namespace std::chrono_literals;

namespace
{
/** A sender running in a child process (tests/keybus/WriterHelper.cpp). */
struct ChildSender
{
    pid_t pid = -1;

    ChildSender (const std::string& region, const char* name, const char* hostStart, const char* frames = "100000000")
    {
        pid = ::fork();
        // Only the child enters here. execl returns only on failure, and _exit then ends the child
        // without running the test program's exit handlers a second time.
        if (pid == 0)
        {
            ::execl (KEYBUS_WRITER_HELPER, KEYBUS_WRITER_HELPER, region.c_str(), name, "256", frames, hostStart,
                     static_cast<char*> (nullptr));
            ::_exit (127);
        }
    }
    ~ChildSender()
    {
        // A failed fork leaves -1, and kill with -1 would signal every process this user may
        // signal. waitpid returns once the child has ended, so nothing writes to the slot
        // afterwards.
        if (pid > 0)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }
};

// Gives up with null after 400 waits of 10 ms, about 4 seconds. More than 8192 written frames are
// asked for so that reads well behind the writer find real history.
Slot* waitForLive (Region& region, const char* name)
{
    for (int tries = 0; tries < 400; ++tries)
    {
        if (Slot* s = findSender (region, name, nowMs()); s != nullptr && atomRead (s->writePos).load() > 8192)
            return s;
        std::this_thread::sleep_for (10ms);
    }
    return nullptr;
}
} // namespace

TEST (KeyBusAcrossProcesses, SamplesArriveBitExactWithoutATimeline)
{
    test::ScopedRegion bus{ "xproc" };
    ChildSender child (bus.name, "DRUMS", "none");
    ASSERT_NE (waitForLive (*bus.region, "DRUMS"), nullptr);

    Reader reader (test::testRegion);
    constexpr int kChunk = 256, kLag = 512;
    const ReadTiming timing{ 48000.0, 0.0f, kLag, 0, false };
    std::vector<float> l (kChunk), r (kChunk);
    char wanted[kNameBytes] = "DRUMS";
    float previousEnd = -1.0f;
    int continuous = 0;
    for (int chunk = 0; chunk < 60; ++chunk)
    {
        // Each read waits for the sender to have written the chunk that follows the last one, so
        // it may read on; a read that resynchronises all the same must have had to: the sender
        // had run further ahead than the reader may follow (this process was held up meanwhile).
        const int64_t next = reader.keyReadPos + kChunk;
        const Slot* slot = reader.keySlot;
        // On the first pass keySlot is still null and there is nothing to wait for. The 10 seconds
        // are a limit for a sender that has stopped, not a pause.
        for (const int64_t giveUp = nowMs() + 10000; slot != nullptr && atomRead (slot->writePos).load() < next;)
        {
            ASSERT_LT (nowMs(), giveUp) << "the sender stopped writing";
            std::this_thread::sleep_for (1ms);
        }
        ASSERT_TRUE (reader.read (wanted, kChunk, timing, l.data(), r.data()));
        // Loaded after the read, so it is not below what the reader saw. If the reader had reason
        // to resynchronise, this position shows it as well.
        const int64_t writtenAfter = atomRead (reader.keySlot->writePos).load();
        for (int i = 0; i < kChunk; ++i)
        {
            ASSERT_EQ (l[static_cast<size_t> (i)], l[0] + static_cast<float> (i)) << "chunk " << chunk;
            ASSERT_EQ (r[static_cast<size_t> (i)], -l[static_cast<size_t> (i)]);
        }
        if (l[0] == previousEnd + 1.0f)
            ++continuous;
        else if (chunk > 0)
        {
            // next - kChunk is where the reader stood before this read. The allowed distance is
            // 512 + 2 * 256 = 1024 frames plus the slack.
            EXPECT_GT (writtenAfter - (next - kChunk), kLag + 2 * kChunk + Reader::kContinuousSlack)
                << "chunk " << chunk << " resynchronised where it could read on";
        }
        previousEnd = l[kChunk - 1];
    }
    EXPECT_GT (continuous, 0);
    EXPECT_EQ (countListeners (*reader.keySlot, nowMs()), 1);
}

TEST (KeyBusAcrossProcesses, TheTimelineAlignsTheKeyExactly)
{
    test::ScopedRegion bus{ "xtime" };
    ChildSender child (bus.name, "BASS", "500000");
    Slot* slot = waitForLive (*bus.region, "BASS");
    ASSERT_NE (slot, nullptr);

    Reader reader (test::testRegion);
    std::vector<float> l (128), r (128);
    char wanted[kNameBytes] = "BASS";
    for (int chunk = 0; chunk < 20; ++chunk)
    {
        const int64_t w = atomRead (slot->writePos).load (std::memory_order_acquire);
        const int64_t wantedFrame = w - 2000;
        // With w = 10000, frame 8000 is wanted and playPos is 508512. Taking off the lag of 512
        // and the sender's start of 500000 gives 8000 again.
        const ReadTiming timing{ 48000.0, 0.0f, 512, 500000 + wantedFrame + 512, true };
        ASSERT_TRUE (reader.read (wanted, 128, timing, l.data(), r.data()));
        EXPECT_EQ (l[0], static_cast<float> (wantedFrame));
        EXPECT_EQ (r[127], -static_cast<float> (wantedFrame + 127));
        std::this_thread::sleep_for (3ms);
    }
}

TEST (KeyBusAcrossProcesses, AKilledSenderIsUnlistedAfter1500MsAndTakeableAfter3000Ms)
{
    test::ScopedRegion bus{ "xkill" };
    Slot* slot = nullptr;
    {
        ChildSender child (bus.name, "DEAD", "none");
        slot = waitForLive (*bus.region, "DEAD");
        ASSERT_NE (slot, nullptr);
    } // SIGKILL: the slot is never released
    // Final, because the child is dead and reaped by now.
    const int64_t lastBeat = atomRead (slot->heartbeatMs).load();
    const int64_t position = atomRead (slot->writePos).load();
    // The state still says live, so only the age of the heartbeat can tell that the sender is
    // gone.
    EXPECT_EQ (slot->state, kLive);

    while (nowMs() < lastBeat + 1500)
        std::this_thread::sleep_for (5ms);
    EXPECT_FALSE (isLive (*slot, nowMs()));
    Writer early (test::testRegion);
    EXPECT_NE (early.ensureSlot(), slot); // silent, but not yet takeable
    early.release();

    while (nowMs() < lastBeat + 3001)
        std::this_thread::sleep_for (5ms);
    Writer late (test::testRegion);
    EXPECT_EQ (late.ensureSlot(), slot);
    // A takeover keeps the write position, so the slot's frame count does not jump back.
    EXPECT_EQ (slot->writePos, position);
}
