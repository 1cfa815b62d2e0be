// One keyed block, end to end: QF.SEND.vst3 plays a kick under the name "KICK" in one host
// process; a QF.8526 in this process picks "KICK" as its key and compresses by it.
#include "HostedPlugin.h"
#include "compressor/processor/PluginProcessor.h"
#include "support/ProcessorAccess.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>

using namespace testsupport;

namespace
{
/** The live sender once it has sent a second of audio. */
const keybus::Slot* findLive (const char* name)
{
    keybus::Region* region = keybus::shared();
    const keybus::Slot* slot = region != nullptr ? keybus::findSender (*region, name, keybus::nowMs()) : nullptr;
    return slot != nullptr && keybus::atomRead (slot->writePos).load() > 48000 ? slot : nullptr;
}
} // namespace

TEST (EndToEnd, AKickSentFromAnotherProcessKeysTheCompressorUntilTheSenderDies)
{
    const pid_t sender = ::fork();
    if (sender == 0)
    {
        ::execl (SEND_HOST_HELPER, SEND_HOST_HELPER, "kick", static_cast<char*> (nullptr));
        ::_exit (127);
    }
    const keybus::Slot* slot = nullptr;
    for (int i = 0; i < 300 && slot == nullptr; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        slot = findLive ("KICK");
    }
    ASSERT_NE (slot, nullptr);

    QF8526Processor p;
    setParam (p.getParameterTree(), "key", 1.0f);
    setParam (p.getParameterTree(), "thrA", -30.0f);
    setParam (p.getParameterTree(), "ratioA", 1.0f);
    setParam (p.getParameterTree(), "atkA", 1.0f);
    setParam (p.getParameterTree(), "relA", 50.0f);
    p.setKeySource ("KICK");
    constexpr int block = 256;
    p.prepareToPlay (48000.0, block);
    TestPlayHead head;
    p.setPlayHead (&head);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int64_t frame = 0;
    const auto processBlock = [&]
    {
        // This host plays the same song position as the sender's host.
        head.position = keybus::atomRead (slot->hostOffset).load() + keybus::atomRead (slot->writePos).load();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample (c, i, 0.001f * std::sin (0.05f * static_cast<float> (frame + i)));
        p.processBlock (buffer, midi);
        frame += block;
        std::this_thread::sleep_for (std::chrono::microseconds (block * 1000000 / 48000));
    };

    float most = 0.0f, least = 100.0f;
    for (int n = 0; n < 400; ++n) // about two seconds: four kicks
    {
        processBlock();
        if (n > 40)
        {
            most = std::max (most, p.readMeters().grDb[0]);
            least = std::min (least, p.readMeters().grDb[0]);
        }
        ASSERT_TRUE (p.hasKeySignal()) << n;
    }
    EXPECT_GT (most, 15.0f); // the kicks pull the gain down …
    EXPECT_LT (least, 3.0f); // … and it recovers between them
    const int64_t offset = keybus::atomRead (slot->hostOffset).load();
    EXPECT_EQ (QF8526TestAccess::keyReader (p).keyReadPos - block,
               head.position - offset - QF8526TestAccess::keyBusDelay (p)); // aligned by timeline
    EXPECT_EQ (keybus::countListeners (*slot, keybus::nowMs()), 1);
    EXPECT_EQ (slot->readerIds[QF8526TestAccess::keyReader (p).readerIndex], QF8526TestAccess::keyReader (p).readerId);

    ::kill (sender, SIGKILL);
    ::waitpid (sender, nullptr, 0);
    // The dead sender's last heartbeat: the key must go at the first block whose key bus time is
    // past its liveness, not before and not after, however slowly this machine runs the blocks.
    const int64_t lastBeat = keybus::atomRead (slot->heartbeatMs).load();
    const int64_t giveUp = keybus::nowMs() + 30000;
    int64_t before = 0, after = 0;
    while (p.hasKeySignal() && keybus::nowMs() < giveUp)
    {
        before = keybus::nowMs();
        processBlock();
        after = keybus::nowMs();
        if (p.hasKeySignal())
        {
            ASSERT_LE (before - lastBeat, keybus::kLiveMs) << "a sender silent for longer kept keying";
        }
    }
    ASSERT_FALSE (p.hasKeySignal()) << "the key outlived its sender by 30 s";
    EXPECT_GT (after - lastBeat, keybus::kLiveMs) << "the key went while its sender still counted as live";
}
