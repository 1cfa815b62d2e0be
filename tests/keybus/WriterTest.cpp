/*
 * Drives Writer against a private region and a clock that the tests move by hand. Writers claim a
 * slot through ensureSlot, publish audio with writeBlock and refresh heartbeat, level and name
 * with tick, and the tests then compare the fields of the shared Slot. Stale, stolen and damaged
 * slots are made by writing those fields directly. The clock is shared by all tests and is not set
 * back between them, so a test must not assume its starting value.
 */
#include "keybus/Writer.h"

#include "TestRegion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace keybus;

namespace
{
struct WriterTest : ::testing::Test
{
    // Makes this region the one testRegion() returns. Writers local to a test body are destroyed
    // before the fixture, so they release their slots while the region is still mapped.
    test::ScopedRegion bus{ "writer" };

    static std::string nameOf (const Slot& s)
    {
        char name[kNameBytes];
        // Yields an empty string while nameSeq is odd, so a name comparison also fails if a rename
        // was left unfinished.
        readName (s, name);
        return name;
    }
};
} // namespace

TEST_F (WriterTest, TakesTheFirstFreeSlotLiveUnderItsStagedName)
{
    Writer w (test::testRegion, test::testClock);
    w.stageName ("KICK");
    bus.region->slots[0].state = kLive; // held by a live writer
    bus.region->slots[0].heartbeatMs = test::testNow();
    // A leftover reader beat in a free slot; claiming the slot has to clear it, or the new sender
    // would inherit a listener.
    bus.region->slots[1].readerBeatMs[2] = 99;

    Slot* s = w.ensureSlot();
    ASSERT_EQ (s, &bus.region->slots[1]);
    EXPECT_EQ (s->state, kLive);
    EXPECT_EQ (s->ownerId, w.getId());
    EXPECT_EQ (s->readerBeatMs[2], 0);
    EXPECT_EQ (nameOf (*s), "KICK");
    EXPECT_EQ (w.ensureSlot(), s); // kept while owned
}

TEST_F (WriterTest, TakesOverASlotSilentForMoreThan3000MsAndKeepsItsPosition)
{
    // With every slot live, the one made stale below is the only one that can be taken.
    for (Slot& s : bus.region->slots)
    {
        test::makeLive (s, "OTHER", 5, test::testNow());
    }
    Slot& stale = bus.region->slots[9];
    stale.writePos = 777;
    Writer w (test::testRegion, test::testClock);

    // The age equals kTakeoverMs exactly, which is not enough. One more millisecond on the clock
    // makes the slot takeable.
    stale.heartbeatMs = test::testNow() - kTakeoverMs; // no longer live, not yet takeable
    EXPECT_EQ (w.ensureSlot(), nullptr);

    test::testNow() += 1;
    EXPECT_EQ (w.ensureSlot(), &stale);
    EXPECT_EQ (stale.writePos, 777);
}

TEST_F (WriterTest, RingWrapsAtTheEndAndWritePosKeepsCounting)
{
    Writer w (test::testRegion, test::testClock);
    Slot* s = w.ensureSlot();
    ASSERT_NE (s, nullptr);
    // Starts 236 frames before the end of the ring, so the 512 frames split into 236 at the end
    // and 276 from index 0.
    s->writePos = 65300;

    std::vector<float> left (512), right (512);
    for (int i = 0; i < 512; ++i)
    {
        left[static_cast<size_t> (i)] = static_cast<float> (i + 1);
        right[static_cast<size_t> (i)] = -static_cast<float> (i + 1);
    }
    w.writeBlock (left.data(), right.data(), 512, 48000, true);

    EXPECT_EQ (s->writePos, 65812);
    // Frame i holds i + 1 and lands at (65300 + i) & kRingMask: i = 235 fills index 65535 with
    // 236, i = 236 wraps to index 0 with 237, and i = 511 ends at index 275.
    EXPECT_EQ (s->ring[0][65300], 1.0f);
    EXPECT_EQ (s->ring[0][65535], 236.0f);
    EXPECT_EQ (s->ring[0][0], 237.0f);
    EXPECT_EQ (s->ring[1][275], -512.0f);
    // The offset is the host position minus writePos at the start of the block, here -17300, so
    // adding a ring position gives the host position.
    EXPECT_EQ (s->hostOffset, 48000 - 65300);
    EXPECT_EQ (s->hostPosValid, 1);
    EXPECT_FLOAT_EQ (s->level, 512.0f);

    w.writeBlock (left.data(), left.data(), 16, 0, false); // mono: one channel into both rings
    EXPECT_EQ (s->ring[0][(65812 + 5) & kRingMask], s->ring[1][(65812 + 5) & kRingMask]);
    // The offset is still stored for an untimed block, as 0 - 65812; hostPosValid is what marks it
    // as unusable.
    EXPECT_EQ (s->hostOffset, -65812);
    EXPECT_EQ (s->hostPosValid, 0);
}

TEST_F (WriterTest, SeventeenthWriterWaitsAndTakesTheFirstFreedSlot)
{
    // The writers are kept because destroying one releases its slot. Slots are claimed in order,
    // so writers[6] holds slot 6.
    std::vector<std::unique_ptr<Writer>> writers;
    for (int i = 0; i < kNumSlots; ++i)
    {
        writers.push_back (std::make_unique<Writer> (test::testRegion, test::testClock));
        ASSERT_NE (writers.back()->ensureSlot(), nullptr);
    }
    Writer late (test::testRegion, test::testClock);
    EXPECT_EQ (late.ensureSlot(), nullptr);
    // Asking again after a refusal must neither succeed nor stop a later attempt from succeeding.
    EXPECT_EQ (late.ensureSlot(), nullptr);

    writers[6].reset();
    EXPECT_EQ (bus.region->slots[6].state, kFree);
    EXPECT_EQ (bus.region->slots[6].ownerId, 0u);
    EXPECT_EQ (late.ensureSlot(), &bus.region->slots[6]);
}

TEST_F (WriterTest, ALostSlotIsLeftAloneAndAnotherIsTaken)
{
    Writer w (test::testRegion, test::testClock);
    Slot* first = w.ensureSlot();
    ASSERT_EQ (first, &bus.region->slots[0]);
    first->ownerId = 42; // another writer won the slot

    Slot* second = w.ensureSlot();
    EXPECT_EQ (second, &bus.region->slots[1]);
    // Marks the lost slot as in use by its new owner, so a release that touched it would show in
    // the state.
    first->state = kLive;
    w.release();
    EXPECT_EQ (first->ownerId, 42u);
    EXPECT_EQ (first->state, kLive);
    EXPECT_EQ (second->state, kFree);
}

TEST_F (WriterTest, TickKeepsTheSlotAliveHalvesTheLevelAndPublishesARename)
{
    Writer w (test::testRegion, test::testClock);
    Slot* s = w.ensureSlot();
    ASSERT_NE (s, nullptr);
    s->level = 0.8f;
    // An old heartbeat, so that the current time found afterwards can only come from tick.
    s->heartbeatMs = 0;
    w.stageName ("SNARE");
    // Staging leaves the slot alone: it keeps SEND, the name used when none was staged, until tick
    // publishes the new one.
    EXPECT_EQ (nameOf (*s), "SEND");

    test::testNow() += 400;
    w.tick();
    EXPECT_EQ (s->heartbeatMs, test::testNow());
    EXPECT_FLOAT_EQ (s->level, 0.4f);
    EXPECT_EQ (nameOf (*s), "SNARE");
    EXPECT_EQ (s->nameSeq % 2, 0u);
}

TEST_F (WriterTest, TakingASlotLeavesNothingOfADeadOwner)
{
    Slot& dead = bus.region->slots[0];
    test::makeLive (dead, "OLD", 5, test::testNow() - 3001);
    // An odd sequence makes readName return an empty name, so the new owner has to bring it back
    // to even. The negative writePos below is reset to 0, unlike a valid position, which a
    // takeover keeps.
    dead.nameSeq = 9; // killed while publishing its name
    dead.hostPosValid = 1;
    dead.writePos = -77;
    // Sparse samples are enough to leave old audio across the whole ring; the check at the end
    // covers every frame.
    for (int i = 0; i < kRingFrames; i += 97)
        dead.ring[0][i] = dead.ring[1][i] = 0.5f;

    Writer w (test::testRegion, test::testClock);
    w.stageName ("NEW");
    ASSERT_EQ (w.ensureSlot(), &dead);
    EXPECT_EQ (dead.nameSeq % 2, 0u);
    EXPECT_EQ (nameOf (dead), "NEW");
    EXPECT_EQ (dead.hostPosValid, 0);
    EXPECT_EQ (dead.writePos, 0);
    for (int i = 0; i < kRingFrames; ++i)
        ASSERT_TRUE (dead.ring[0][i] == 0.0f && dead.ring[1][i] == 0.0f) << i;
}

TEST_F (WriterTest, TheTickStampsOnlyAnOwnedSlotAndRepairsADamagedNameAndItsSequence)
{
    Writer w (test::testRegion, test::testClock);
    w.stageName ("KICK");
    Slot* s = w.ensureSlot();
    ASSERT_NE (s, nullptr);
    // Copies the terminator too. No new name is staged, so tick must restore the name without
    // being prompted by a rename.
    std::memcpy (s->name, "GARBAGE", 8);
    w.tick();
    EXPECT_EQ (nameOf (*s), "KICK");
    // From 0xffffffff the next increment gives 0, so the repair must also hold across the wrap.
    for (const uint32_t left : { 7u, 8u, 0xffffffffu }) // odd (mid-write for ever), even, about to wrap
    {
        s->nameSeq = left;
        w.tick();
        char read[kNameBytes];
        readName (*s, read);
        EXPECT_STREQ (read, "KICK") << "name sequence left at " << left;
    }

    // Ownership is decided by ownerId, so tick must leave the heartbeat at 5. Stamping it would
    // keep a dead writer's slot looking alive.
    s->ownerId = 42; // taken over by a writer that has since died
    s->heartbeatMs = 5;
    w.tick();
    EXPECT_EQ (s->heartbeatMs, 5);
    EXPECT_EQ (w.currentSlot(), nullptr);
}

TEST_F (WriterTest, AHeldSlotWhoseStateWasDamagedIsLiveAgainAtTheNextBlock)
{
    Writer w (test::testRegion, test::testClock);
    Slot* s = w.ensureSlot();
    ASSERT_NE (s, nullptr);
    // The owner id still matches, so the writer keeps its slot and restores kLive whatever the
    // state field holds.
    for (const int32_t damaged : { int32_t{ kFree }, int32_t{ kClaiming }, int32_t{ 77 } })
    {
        s->state = damaged;
        EXPECT_EQ (w.ensureSlot(), s);
        EXPECT_EQ (s->state, kLive);
    }
}
