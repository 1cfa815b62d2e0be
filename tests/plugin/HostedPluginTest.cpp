// Loads the built QF.8526.vst3 the way a host does, through the framework's VST3 hosting, and
// checks what a host relies on: identity, program list, processing and the state round trip.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
/** The bundle folder around the built binary (Bundle.vst3/Contents/x86_64-linux/Binary.so). */
juce::String bundleOf (const char* binary)
{
    return juce::File (binary).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
}

std::unique_ptr<juce::AudioPluginInstance> loadBundle (const juce::String& path, juce::PluginDescription& description)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, path);
    if (found.isEmpty())
        return nullptr;
    description = *found[0];
    juce::String error;
    return format.createInstanceFromDescription (description, 48000.0, 512, error);
}
} // namespace

TEST (HostedCompressor, TheVst3BundleLoadsProcessesAndRestoresItsState)
{
    juce::PluginDescription description;
    auto plugin = loadBundle (bundleOf (QF8526_VST3_BINARY), description);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (description.name, "QF.8526");
    EXPECT_EQ (description.version, "1.4.1");
    EXPECT_FALSE (description.isInstrument);
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        EXPECT_TRUE (plugin->getProgramName (i).isNotEmpty());
    EXPECT_EQ (plugin->getParameters().size(), 26 + 1); // the wrapper adds the host bypass

    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (plugin->getTotalNumInputChannels(), 512);
    juce::MidiBuffer midi;
    for (int n = 0; n < 20; ++n)
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, 0.5f * std::sin (0.05f * static_cast<float> (n * 512 + i)));
        plugin->processBlock (block, midi);
    }
    EXPECT_GT (block.getMagnitude (0, 0, 512), 0.01f);

    plugin->getParameters()[0]->setValueNotifyingHost (0.25f);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    plugin->getParameters()[0]->setValueNotifyingHost (0.75f);
    plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_NEAR (plugin->getParameters()[0]->getValue(), 0.25f, 1e-3);
    plugin->releaseResources();
}
