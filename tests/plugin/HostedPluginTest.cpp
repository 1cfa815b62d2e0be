// Loads the built QF.8526.vst3 the way a host does, through the framework's VST3 hosting, and
// checks what a host relies on: identity, program list, processing and the state round trip.
#include "HostedPlugin.h"
#include "keybus/Region.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;

// One instance goes through a host's whole cycle in order: scan, create, prepare, process, save,
// change, restore, release. A failed scan or creation arrives here as a null plugin, which ends
// the test before anything is dereferenced.
TEST (HostedCompressor, TheVst3BundleLoadsProcessesAndRestoresItsState)
{
    juce::PluginDescription description;
    auto plugin = loadVst3 (bundleOf (QF8526_VST3_BINARY), description);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (description.name, "QF.8526");
    EXPECT_EQ (description.version, "1.4.1");
    EXPECT_FALSE (description.isInstrument);
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        EXPECT_TRUE (plugin->getProgramName (i).isNotEmpty());
    // The bypass every VST3 plug-in has, and the window's nine meters as read-only parameters.
    EXPECT_EQ (plugin->getParameters().size(), 26 + 1 + 9);
    // Found by display name, so the check doesn't depend on parameter order. The pointer stays
    // null when no name matches.
    juce::AudioProcessorParameter* inputLevel = nullptr;
    for (auto* parameter : plugin->getParameters())
        if (parameter->getName (64) == "Input level A")
            inputLevel = parameter;
    ASSERT_NE (inputLevel, nullptr);
    EXPECT_FALSE (inputLevel->isAutomatable());

    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (plugin->getTotalNumInputChannels(), 512);
    juce::MidiBuffer midi;
    // Twenty blocks make 10240 frames, about 213 ms. The block is processed in place, so it is
    // refilled each time, and n * 512 + i keeps the sine's phase continuous across block borders.
    for (int n = 0; n < 20; ++n)
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, 0.5f * std::sin (0.05f * static_cast<float> (n * 512 + i)));
        plugin->processBlock (block, midi);
    }
    // Looks at the last block only, by which time any start-up delay has passed.
    EXPECT_GT (block.getMagnitude (0, 0, 512), 0.01f);

    plugin->getParameters()[0]->setValueNotifyingHost (0.25f);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    // Moves the parameter away from the saved 0.25, since otherwise a restore that did nothing
    // would pass too.
    plugin->getParameters()[0]->setValueNotifyingHost (0.75f);
    plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_NEAR (plugin->getParameters()[0]->getValue(), 0.25f, 1e-3);
    plugin->releaseResources();
}

TEST (HostedSender, TheVst3PassesAudioBitExactlyAndPublishesItUnderItsTrackName)
{
    juce::PluginDescription description;
    auto plugin = loadVst3 (bundleOf (QFSEND_VST3_BINARY), description);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (description.name, "QF.SEND");
    EXPECT_EQ (description.version, "1.4.1");
    EXPECT_EQ (description.category, "Fx|Tools");
    EXPECT_EQ (description.manufacturerName, QF_COMPANY_NAME);

    // A name of its own on the machine's key bus, so no real sender is disturbed.
    const juce::String name = "HOSTED " + juce::String (::getpid());
    // The host's name is lower case while the lookup below asks for the upper-case one, so the
    // slot is found only if that difference is bridged on the way.
    juce::AudioProcessor::TrackProperties track;
    track.name = name.toLowerCase();
    plugin->updateTrackProperties (track);

    TestPlayHead head;
    // Starting two seconds in makes the transport position differ from the count of frames played.
    head.position = 96000;
    plugin->setPlayHead (&head);
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512), original (2, 512);
    juce::MidiBuffer midi;
    // Plays block n of the kick. The channels differ in sign and level, so a swap or a mono mix
    // would show. The copy is taken before the in-place call, and the head moves on afterwards, so
    // during the call it stands at the block's first frame.
    const auto play = [&] (int n)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, (c == 0 ? 1.0f : -0.5f) * kick (n * 512 + i));
        original.makeCopyOf (block);
        plugin->processBlock (block, midi);
        head.position += 512;
    };

    // The wrapper may hand the track name to its own message thread; it arrives shortly.
    ASSERT_NE (keybus::shared(), nullptr);
    const keybus::Slot* slot = nullptr;
    // Keeps the audio running while the name arrives, for at most 200 rounds with 5 ms pauses,
    // about a second. Each round also checks the pass-through.
    for (int n = 0; n < 200 && slot == nullptr; ++n)
    {
        play (n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (block.getSample (c, i), original.getSample (c, i));
        slot = keybus::findSender (*keybus::shared(), name.toRawUTF8(), keybus::nowMs());
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    ASSERT_NE (slot, nullptr);
    // One more block with the slot known, so that original holds exactly the newest 512 frames in
    // the ring.
    play (0);
    const int64_t w = keybus::atomRead (slot->writePos).load();
    // The offset is the host frame minus the ring frame of the same sample. The head has already
    // advanced, hence the first - 512: with w = 1024 and the head at 97024, the block began at
    // 96512 in the host and 512 in the ring, giving 96000.
    EXPECT_EQ (keybus::atomRead (slot->hostOffset).load(), head.position - 512 - (w - 512));
    for (int i = 0; i < 512; ++i)
    {
        // Write positions keep counting up; the mask wraps them into the ring.
        ASSERT_EQ (slot->ring[0][(w - 512 + i) & keybus::kRingMask], original.getSample (0, i));
        ASSERT_EQ (slot->ring[1][(w - 512 + i) & keybus::kRingMask], original.getSample (1, i));
    }

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    track.name = "renamed by the host";
    plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    plugin->releaseResources();
    // The slot was found through the shared region, not the plugin, so it can still be read once
    // the instance is gone.
    plugin.reset();
    EXPECT_NE (keybus::atomRead (slot->state).load(), keybus::kLive); // released on destruction
}

TEST (HostedLv2, BothBundlesLoadInAnLv2HostAndQfSendPassesAudioBitExactly)
{
    // The search needs the folders that contain the bundles, two levels above each binary.
    const juce::StringArray bundles{
        juce::File (QF8526_LV2_BINARY).getParentDirectory().getParentDirectory().getFullPathName(),
        juce::File (QFSEND_LV2_BINARY).getParentDirectory().getParentDirectory().getFullPathName()
    };
    juce::PluginDescription description;
    auto compressor = loadLv2 (bundles, QF_COMPANY_WEBSITE "/plugins/qf8526", description);
    ASSERT_NE (compressor, nullptr);
    EXPECT_EQ (description.name, "QF.8526");
    EXPECT_EQ (description.manufacturerName, QF_COMPANY_NAME);

    // Overwrites description, so the compressor's fields had to be checked first.
    auto sender = loadLv2 (bundles, QF_COMPANY_WEBSITE "/plugins/qfsend", description);
    ASSERT_NE (sender, nullptr);
    EXPECT_EQ (description.name, "QF.SEND");

    juce::MidiBuffer midi;
    for (auto* plugin : { sender.get(), compressor.get() })
    {
        plugin->enableAllBuses(); // LV2 hosts connect every port, the side-chain's too
        plugin->prepareToPlay (48000.0, 512);
        // Sized after the buses are enabled, because that can raise the channel count. At least
        // two channels are needed, as the loop below writes channels 0 and 1.
        juce::AudioBuffer<float> block (std::max (2, plugin->getTotalNumInputChannels()), 512), original;
        for (int n = 0; n < 4; ++n)
        {
            // Wipes the previous output and leaves any channels beyond the first two silent.
            block.clear();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    block.setSample (c, i, (c == 0 ? 0.8f : -0.4f) * kick (n * 512 + i));
            original.makeCopyOf (block);
            plugin->processBlock (block, midi);
        }
        // Compares the last of the four blocks, frames 1536 to 2047 of the burst. The compressor
        // alters its signal, so it only has to produce some output.
        if (plugin == sender.get())
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (block.getSample (c, i), original.getSample (c, i));
        else
            EXPECT_GT (block.getMagnitude (0, 0, 512), 0.0f);
        plugin->releaseResources();
    }
}
