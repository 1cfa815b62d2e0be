// A second process scribbles over every part of the key bus while a keyed compressor runs: the
// output stays finite, the compressor falls back to no key, and it keys again within a sender's
// liveness once the scribbling stops. The sender and the compressor take the key bus time from a
// clock the test moves one block's length per block, so the bound holds however busy the machine. (Truncating the shared object while mapped raises SIGBUS in any process: the object's
// owner-only mode is what keeps that to the user's own programs, so it is not tried here.)
#include "ProcessorFixture.h"
#include "keybus/TestRegion.h"
#include "keybus/Writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <random>
#include <sys/mman.h>
#include <sys/wait.h>

#include <atomic>
#include <new>

using namespace testsupport;

namespace
{
/** Writes hostile values all over the region until stop is set; runs in a forked child. */
[[noreturn]] void scribble (keybus::Region& region, const std::atomic<int>& stop)
{
    std::mt19937_64 random (static_cast<uint64_t> (::getpid()));
    const auto any = [&] (uint64_t n) { return static_cast<size_t> (random() % n); };
    const int64_t now = keybus::test::testNow(); // as the parent saw it when it forked
    const int64_t wild[]{ INT64_MIN, INT64_MAX, -1, 0, 1 << 20, now, now + 100000 };
    const float samples[]{ std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           3e38f,
                           1e-42f,
                           0.5f };
    while (stop.load (std::memory_order_relaxed) == 0)
    {
        keybus::Slot& s = region.slots[any (keybus::kNumSlots)];
        const int64_t value = random() % 2 == 0 ? wild[any (std::size (wild))] : static_cast<int64_t> (random());
        switch (any (12))
        {
        case 0:
            keybus::atom (region.header.magic).store (static_cast<uint32_t> (value));
            break;
        case 1:
            keybus::atom (s.state).store (static_cast<int32_t> (value % 4));
            break;
        case 2:
            keybus::atom (s.ownerId).store (static_cast<uint64_t> (value));
            break;
        case 3:
            keybus::atom (s.heartbeatMs).store (value);
            break;
        case 4:
            keybus::atom (s.writePos).store (value);
            break;
        case 5:
            keybus::atom (s.hostOffset).store (value);
            break;
        case 6:
            keybus::atom (s.hostPosValid).store (static_cast<int32_t> (value));
            break;
        case 7:
            keybus::atom (s.nameSeq).store (static_cast<uint32_t> (value));
            break;
        case 8:
            keybus::atom (s.name[any (keybus::kNameBytes)]).store (static_cast<char> (value));
            break;
        case 9:
            keybus::atom (s.readerIds[any (keybus::kReaderEntries)]).store (static_cast<uint64_t> (value));
            break;
        case 10:
            keybus::atom (s.readerBeatMs[any (keybus::kReaderEntries)]).store (value);
            break;
        default:
            for (int i = 0; i < 256; ++i)
                keybus::atom (s.ring[any (2)][any (keybus::kRingFrames)]).store (samples[any (std::size (samples))]);
        }
    }
    ::_exit (0);
}
} // namespace

TEST (HostileRegion, AKeyedCompressorStaysFiniteFallsBackAndRecovers)
{
    keybus::test::ScopedRegion bus{ "hostile" };
    keybus::Writer writer (keybus::test::testRegion, keybus::test::testClock);
    writer.stageName ("KICK");
    QF8526Processor p (keybus::test::testRegion, nullptr, keybus::test::testClock);
    keyBySender (p, "KICK");
    constexpr int64_t kBlockMs = 11; // 512 samples at 48 kHz, rounded up to the key bus's whole ms

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    std::vector<float> key (512, 0.9f);
    int blocks = 0;
    const auto play = [&]
    {
        if (writer.ensureSlot() != nullptr)
            writer.writeBlock (key.data(), key.data(), 512, 0, false);
        if (++blocks % 37 == 0)
            writer.tick(); // what the sender's 400 ms timer does
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, 0.01f * std::sin (0.05f * static_cast<float> (i)));
        p.processBlock (block, midi);
        keybus::test::testNow() += kBlockMs;
        return allFinite (block, p);
    };

    for (int n = 0; n < 20; ++n)
        ASSERT_TRUE (play());
    ASSERT_TRUE (p.hasKeySignal());

    // The scribbling goes on until the compressor has fallen back and three seconds of blocks have
    // passed (or a deadline no machine's load explains has passed), however fast this machine runs
    // either process.
    void* shared =
        ::mmap (nullptr, sizeof (std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE (shared, MAP_FAILED);
    auto* stop = new (shared) std::atomic<int> (0);
    const pid_t child = ::fork();
    if (child == 0)
        scribble (*bus.region, *stop);
    bool fellBack = false;
    const int64_t started = keybus::test::testNow();
    for (const int64_t giveUp = keybus::nowMs() + 60000;
         ! (fellBack && keybus::test::testNow() - started >= 3000) && keybus::nowMs() < giveUp;)
    {
        const bool finite = play();
        fellBack = fellBack || ! p.hasKeySignal();
        if (! finite)
            break;
    }
    stop->store (1, std::memory_order_relaxed);
    int status = 0;
    ::waitpid (child, &status, 0);
    ::munmap (shared, sizeof (std::atomic<int>));
    ASSERT_TRUE (allFinite (block, p)) << "block " << blocks;
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    EXPECT_TRUE (fellBack) << "the compressor kept a key through a minute of scribbling";

    // The header was scribbled on too; this process keeps its mapping, so only the slots matter.
    // A slot the scribbling left looking like a live "KICK" (its owner changed under the sender)
    // is found first until its last stamp is a liveness old; by then the sender has a slot again.
    const int64_t stopped = keybus::test::testNow();
    while (! (p.hasKeySignal() && p.readMeters().grDb[0] > 10.0f) && keybus::test::testNow() - stopped < 10000)
        ASSERT_TRUE (play());
    const int64_t back = keybus::test::testNow() - stopped;
    std::printf ("keyed again %lld ms after the scribbling stopped\n", static_cast<long long> (back));
    EXPECT_TRUE (p.hasKeySignal());
    EXPECT_GT (p.readMeters().grDb[0], 10.0f);
    // One block to find the stale slot gone, one for the key to reach the meter.
    EXPECT_LE (back, keybus::kLiveMs + 1 + 2 * kBlockMs);
}
