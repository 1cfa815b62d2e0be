// Writes the saved-state fixtures from a release's own VST3 bundles, as a host saves them after
// a user set everything in saved::kCompressor (and named a sender): the processor's settings
// reach each bundle as its component's state, then the component and the controller save. And
// what each bundle describes of itself to a host, fresh.
//   vst3_fixture_maker QF.8526-library QF.SEND-library  (writes into the fixtures folder)
#include "SavedSettings.h"
#include "compressor/processor/PluginProcessor.h"
#include "keybus/TestRegion.h"
#include "send/SendProcessor.h"
#include "support/Vst3Description.h"
#include "support/Vst3Host.h"

#include <cstdio>

namespace
{
using testsupport::Vst3Plugin;

bool write (const char* name, const std::vector<char>& bytes)
{
    // A controller that keeps nothing saves an empty state: the host keeps the empty file.
    const auto file = saved::fixture (name);
    return bytes.empty() ? (file.deleteFile() && file.create().wasOk())
                         : file.replaceWithData (bytes.data(), bytes.size());
}

/** What a host reads of a freshly made plug-in. */
bool describe (const char* binary, const char* name)
{
    Vst3Plugin plugin (binary);
    return plugin.loaded() && saved::fixture (name).replaceWithText (testsupport::describe (plugin), false, false, "\n");
}

bool save (const char* binary, const juce::MemoryBlock& settings, const char* component, const char* controller)
{
    Vst3Plugin plugin (binary);
    if (! plugin.loaded()
        || plugin.restore (testsupport::withProcessorPart (plugin.state(), settings.getData(), settings.getSize()))
            != Steinberg::kResultOk)
        return false;
    testsupport::MemoryStream controllerState;
    plugin.getController().getState (&controllerState);
    return write (component, plugin.state()) && write (controller, controllerState.bytes);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: vst3_fixture_maker QF.8526-library QF.SEND-library\n");
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI framework;
    keybus::test::ScopedRegion bus{ "fixturemaker" };

    QF8526Processor compressor (keybus::test::testRegion);
    for (const auto& setting : saved::kCompressor)
        for (auto* parameter : compressor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
                ranged != nullptr && ranged->getParameterID() == setting.id)
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (setting.plain));
    compressor.setKeySource (saved::kKeySource);
    compressor.setKeyDelayMs (saved::kKeyDelayMs);
    compressor.setUiScale (saved::kUiScale);
    juce::MemoryBlock compressorState;
    compressor.getStateInformation (compressorState);

    QFSendProcessor sender (keybus::test::testRegion);
    sender.setName (saved::kSenderName, true);
    juce::MemoryBlock senderState;
    sender.getStateInformation (senderState);

    const bool written = save (argv[1], compressorState, saved::kCompressorComponent, saved::kCompressorController)
        && save (argv[2], senderState, saved::kSenderComponent, saved::kSenderController)
        && describe (argv[1], saved::kCompressorInterface) && describe (argv[2], saved::kSenderInterface);
    std::fprintf (stderr, written ? "written\n" : "failed\n");
    return written ? 0 : 1;
}
