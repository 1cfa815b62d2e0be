// A host process that loads QF.SEND.vst3, names it through the track name and plays a kick on a
// running timeline at real-time pace until it is killed.
//   send_host_helper TRACKNAME
#include "HostedPlugin.h"

#include <chrono>
#include <cstdio>
#include <thread>

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::PluginDescription description;
    auto plugin = testsupport::loadVst3 (testsupport::bundleOf (QFSEND_VST3_BINARY), description);
    if (plugin == nullptr)
        return 3;

    juce::AudioProcessor::TrackProperties track;
    track.name = argv[1];
    plugin->updateTrackProperties (track);
    testsupport::TestPlayHead head;
    plugin->setPlayHead (&head);
    plugin->prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    const auto start = std::chrono::steady_clock::now();
    for (int64_t frame = 0;; frame += 256)
    {
        for (int i = 0; i < 256; ++i)
            block.setSample (0, i, testsupport::kick (frame + i)), block.setSample (1, i, block.getSample (0, i));
        head.position = frame;
        plugin->processBlock (block, midi);
        std::this_thread::sleep_until (start + std::chrono::microseconds ((frame + 256) * 1000000 / 48000));
    }
}
