/*
 * Checks a QFSendProcessor without a window: how names are cleaned and who may change them, what
 * saved state restores, and what processed blocks leave in the shared slot. Apart from the
 * cleaning table, each test opens its own ScopedRegion and then builds processors on testRegion,
 * so the processors are destroyed before the region. The slot is taken by processBlock, so the
 * audio tests run a block before they look at currentSlot(). State is fed in as blobs, some saved
 * by a processor and some written by hand.
 */
#include "send/SendProcessor.h"
#include "keybus/TestRegion.h"
#include "support/AllocationCounter.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Builds a blob from hand-written attributes, so a test can leave one out or give a name in lower
// case, which a processor's own saved state would not show. The text is pasted in as it stands:
// the caller supplies the quotes.
juce::MemoryBlock sendState (const juce::String& attributes)
{
    return testsupport::stateBlob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QFSEND " + attributes + "/>");
}

void restore (QFSendProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

juce::AudioProcessor::TrackProperties track (const char* name)
{
    juce::AudioProcessor::TrackProperties t;
    t.name = juce::String (juce::CharPointer_UTF8 (name));
    return t;
}
} // namespace

TEST (SendName, CleaningTable)
{
    struct Case
    {
        const char* typed;
        const char* published;
    };
    const Case cases[]{
        { "  kick drum!! ", "KICK DRUM" },
        { "b\xc3\xa4ss 2", "BSS 2" }, // an umlaut is dropped, the rest stays
        { "ovh.L_R-1+#", "OVH.L_R-1+#" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "ABCDEFGHIJKLMNOP" }, // 30 characters keep 16
        { "abcdefghijklmno pq", "ABCDEFGHIJKLMNO " },             // cut after trimming: may end in a space
        { "!!! ???", "SEND" },
        { "", "SEND" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // The bytes are declared as UTF-8 because juce::String's plain const char* constructor
        // expects ASCII, and the umlaut row is not.
        EXPECT_EQ (QFSendProcessor::cleanName (juce::String (juce::CharPointer_UTF8 (c.typed))), c.published);
    }
}

TEST (SendName, TrackNameIsFollowedUntilTheUserNamesTheSender)
{
    keybus::test::ScopedRegion bus{ "sendname" };
    QFSendProcessor p (keybus::test::testRegion);
    EXPECT_EQ (p.getSendName(), "SEND");
    EXPECT_FALSE (p.isUserNamed());

    p.updateTrackProperties (track ("Snare top"));
    EXPECT_EQ (p.getSendName(), "SNARE TOP");
    // An empty track name is ignored; it neither clears the name nor brings back SEND.
    p.updateTrackProperties (track (""));
    EXPECT_EQ (p.getSendName(), "SNARE TOP");
    EXPECT_FALSE (p.isUserNamed());

    // From here the user flag blocks track names, so "Bass" below has no effect.
    p.setName ("room", true);
    EXPECT_TRUE (p.isUserNamed());
    p.updateTrackProperties (track ("Bass"));
    EXPECT_EQ (p.getSendName(), "ROOM");
    p.setName ("track", false); // never clears the flag
    EXPECT_TRUE (p.isUserNamed());
}

TEST (SendState, RoundTripAndRestoreRules)
{
    keybus::test::ScopedRegion bus{ "sendstate" };
    QFSendProcessor p (keybus::test::testRegion);
    p.setName ("vox", true);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    // A fatal check, because the next lines dereference xml.
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "QFSEND");
    // The cleaned name is saved, not the typed "vox".
    EXPECT_EQ (xml->getStringAttribute ("name"), "VOX");
    EXPECT_EQ (xml->getStringAttribute ("user"), "1");

    QFSendProcessor q (keybus::test::testRegion);
    restore (q, saved);
    EXPECT_EQ (q.getSendName(), "VOX");
    EXPECT_TRUE (q.isUserNamed());

    // A valid state without a name resets to SEND instead of keeping VOX, and user="0" does clear
    // the flag, which setName with false cannot. The track name "Keys" is therefore followed
    // again.
    restore (q, sendState ("user=\"0\""));
    EXPECT_EQ (q.getSendName(), "SEND");
    EXPECT_FALSE (q.isUserNamed());
    q.updateTrackProperties (track ("Keys"));
    EXPECT_EQ (q.getSendName(), "KEYS");

    // A restored name is cleaned like a typed one, and the restored flag keeps "Other" out.
    restore (q, sendState ("name=\"gtr\" user=\"1\""));
    q.updateTrackProperties (track ("Other"));
    EXPECT_EQ (q.getSendName(), "GTR");

    // Unreadable state must change nothing, unlike the readable state without a name above. 23 is
    // the length of the text without its terminating null.
    juce::MemoryBlock garbage ("not a state blob at all", 23);
    restore (q, garbage);
    juce::MemoryBlock tooShort = sendState ("name=\"x\"");
    // MemoryBlock::setSize keeps the leading bytes, so this is the start of a real blob with its
    // attributes cut off.
    tooShort.setSize (8);
    restore (q, tooShort);
    EXPECT_EQ (q.getSendName(), "GTR");
    EXPECT_TRUE (q.isUserNamed());
}

TEST (SendAudio, LayoutsAcceptedAndRefused)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // Input and output must match, but matching is not enough: 5.1 in and out is refused too.
    const Case cases[]{ { Set::mono(), Set::mono(), true },
                        { Set::stereo(), Set::stereo(), true },
                        { Set::mono(), Set::stereo(), false },
                        { Set::create5point1(), Set::create5point1(), false } };
    keybus::test::ScopedRegion bus{ "sendlayout" };
    QFSendProcessor p (keybus::test::testRegion);
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (c.in);
        l.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (l), c.accepted) << c.in.getDescription();
    }
}

TEST (SendAudio, PassesThroughAndPublishesAMonoTrackIntoBothRings)
{
    keybus::test::ScopedRegion bus{ "sendmono" };
    QFSendProcessor p (keybus::test::testRegion);
    // The layout is set before prepareToPlay, and the check is fatal because the block below has a
    // single channel.
    ASSERT_TRUE (p.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    p.setName ("mono", true);
    p.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> block (1, 256);
    for (int i = 0; i < 256; ++i)
        block.setSample (0, i, std::sin (0.01f * static_cast<float> (i)) * 0.5f);
    // processBlock works in place, so the input is copied first to have something to compare with.
    const juce::AudioBuffer<float> original (block);
    juce::MidiBuffer midi;
    p.processBlock (block, midi);

    // The comparison is exact, without tolerance: the sender may not alter the track's audio by
    // even a rounding step. ASSERT stops at the first differing sample instead of reporting up to
    // 256.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (block.getSample (0, i), original.getSample (0, i));
    const keybus::Slot* slot = p.currentSlot();
    ASSERT_NE (slot, nullptr);
    char name[keybus::kNameBytes];
    keybus::readName (*slot, name);
    EXPECT_STREQ (name, "MONO");
    // One block of 256 into a new slot moves the position from 0 to 256, so sample i lies at ring
    // index i.
    EXPECT_EQ (slot->writePos, 256);
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (slot->ring[0][i], original.getSample (0, i));
        ASSERT_EQ (slot->ring[1][i], original.getSample (0, i));
    }
    // The level is the block's largest absolute sample. The sine peaks near i = 157, where 0.01 *
    // 157 is about pi / 2, so the value is close to 0.5.
    EXPECT_FLOAT_EQ (p.getInputLevel(), original.getMagnitude (0, 0, 256));
}

TEST (SendAudio, InputLevelDecaysByATenthPerSilentBlock)
{
    keybus::test::ScopedRegion bus{ "sendlevel" };
    QFSendProcessor p (keybus::test::testRegion);
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    block.clear();
    // A negative sample in the second channel only: the level has to use absolute values and look
    // at both channels.
    block.setSample (1, 10, -0.8f);
    p.processBlock (block, midi);
    EXPECT_FLOAT_EQ (p.getInputLevel(), 0.8f);
    block.clear();
    p.processBlock (block, midi);
    p.processBlock (block, midi);
    // Each silent block multiplies the level by 0.9, so two take 0.8 to 0.72 and then 0.648.
    EXPECT_FLOAT_EQ (p.getInputLevel(), 0.8f * 0.9f * 0.9f);
}

TEST (SendAudio, TheTimerKeepsTheSlotAliveAndDestructionFreesIt)
{
    keybus::test::ScopedRegion bus{ "sendlife" };
    // Declared outside the inner scope so the slot can be examined after the processor is gone; it
    // lies in the region that bus still holds.
    const keybus::Slot* slot = nullptr;
    {
        QFSendProcessor p (keybus::test::testRegion);
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        juce::MidiBuffer midi;
        p.processBlock (block, midi);
        slot = p.currentSlot();
        ASSERT_NE (slot, nullptr);
        EXPECT_EQ (slot->state, keybus::kLive);

        // No more blocks (a stopped transport): only the timer's ticks keep the heartbeat fresh,
        // past the time after which a silent slot would no longer be listed.
        testsupport::runMessagesFor (2000);
        // The only block ran about 2000 ms ago, so a heartbeat younger than 500 ms must come from
        // the timer.
        EXPECT_LT (keybus::nowMs() - slot->heartbeatMs, 500);
        EXPECT_NE (keybus::findSender (*bus.region, "SEND", keybus::nowMs()), nullptr);
    }
    EXPECT_EQ (slot->state, keybus::kFree);
    EXPECT_EQ (slot->ownerId, 0u);
}

TEST (SendAudio, SteadyStateBlocksAllocateNothing)
{
    keybus::test::ScopedRegion bus{ "sendalloc" };
    QFSendProcessor p (keybus::test::testRegion);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 512; ++i)
        block.setSample (0, i, 0.1f), block.setSample (1, i, -0.1f);
    // The first block and setName run before counting starts, since taking the slot and storing a
    // name may allocate. Publishing the pending name falls inside the counted blocks and so must
    // not.
    p.processBlock (block, midi); // takes the slot
    p.setName ("renamed", true);  // a pending name is published from the audio thread
    testsupport::ScopedAllocationCount allocations;
    for (int n = 0; n < 100; ++n)
        p.processBlock (block, midi);
    EXPECT_EQ (allocations.count(), 0);
    char name[keybus::kNameBytes];
    // The name is read back to prove that the counted blocks did publish it, and did not reach
    // zero allocations by skipping the work.
    keybus::readName (*p.currentSlot(), name);
    EXPECT_STREQ (name, "RENAMED");
}

TEST (SendState, TheHostHearsOfANameTheUserTypesButNotOfTrackNamesOrRestores)
{
    keybus::test::ScopedRegion bus{ "sendchange" };
    QFSendProcessor p (keybus::test::testRegion);
    testsupport::SettingChangeCounter host;
    p.addListener (&host);
    juce::AudioProcessor::TrackProperties track;
    track.name = "kick";
    p.updateTrackProperties (track);
    EXPECT_EQ (host.count, 0) << "a track name";
    p.setName ("SNARE", true);
    EXPECT_EQ (host.count, 1) << "a name typed in the window";
    // Only a real change is announced: repeating the current name leaves the count at 1.
    p.setName ("SNARE", true);
    EXPECT_EQ (host.count, 1) << "the same name again";
    // This restore does change the name, from SNARE to HAT, yet the host is not told, since the
    // state came from its side.
    const auto blob = testsupport::stateBlob ("<QFSEND name=\"HAT\" user=\"1\"/>");
    p.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_EQ (host.count, 1) << "a restore";
    EXPECT_EQ (p.getSendName(), "HAT");
    // host is declared after p and so destroyed first; without this, p would keep a pointer to a
    // dead listener.
    p.removeListener (&host);
}
