// States that release 1.4.1's VST3 bundles saved (fixtures/, written by Vst3FixtureMaker from
// that release's bundles) load into this build's bundles through the plain VST3 interfaces, as a
// host reopening a project does: every setting comes back, in the component (as its next save
// says) and in the controller (as the host's generic editor shows it). And what this build tells
// a host of itself is what the release told, but for the meters it adds.
#include "SavedSettings.h"
#include "compressor/processor/PluginProcessor.h"
#include "keybus/TestRegion.h"
#include "send/SendProcessor.h"
#include "support/Vst3Description.h"
#include "support/Vst3Host.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
using namespace Steinberg;
using testsupport::Vst3Plugin;

std::vector<char> bytesOf (const char* name)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (saved::fixture (name).existsAsFile()) << name;
    saved::fixture (name).loadFileAsData (block);
    const auto* bytes = static_cast<const char*> (block.getData());
    return { bytes, bytes + block.getSize() };
}

/** The plug-in reopened from the fixtures as a host reopens a project (the component's state,
    then the controller's), and what its component saves then, read back into reader. */
void reopen (Vst3Plugin& plugin, const char* component, const char* controller, juce::AudioProcessor& reader)
{
    ASSERT_TRUE (plugin.loaded());
    ASSERT_EQ (plugin.restore (bytesOf (component)), kResultOk);
    // The controller saved nothing of its own: what it answers for that is its business, but the
    // values it shows must stay the component's.
    testsupport::MemoryStream controllerState (bytesOf (controller));
    plugin.getController().setState (&controllerState);
    const auto saved = plugin.state();
    reader.setStateInformation (saved.data(), static_cast<int> (testsupport::processorPart (saved)));
}

/** The controller's plain value of the parameter titled like ours. */
double controllerPlain (Vst::IEditController& controller, const juce::String& title)
{
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info{};
        controller.getParameterInfo (i, info);
        if (juce::String (
                juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title)))
            == title)
            return controller.normalizedParamToPlain (info.id, controller.getParamNormalized (info.id));
    }
    ADD_FAILURE() << "no parameter titled " << title;
    return 0.0;
}
} // namespace

TEST (Vst3SavedStates, QF8526StatesSavedByRelease141LoadEverySetting)
{
    keybus::test::ScopedRegion bus{ "savedstates" };
    Vst3Plugin plugin (QF8526_VST3_BINARY);
    QF8526Processor reader (keybus::test::testRegion);
    reopen (plugin, saved::kCompressorComponent, saved::kCompressorController, reader);
    EXPECT_EQ (reader.getKeySource(), saved::kKeySource);
    EXPECT_FLOAT_EQ (reader.getKeyDelayMs(), saved::kKeyDelayMs);
    EXPECT_FLOAT_EQ (reader.getUiScale(), saved::kUiScale);
    for (const auto& setting : saved::kCompressor)
    {
        SCOPED_TRACE (setting.id);
        for (auto* parameter : reader.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
                ranged != nullptr && ranged->getParameterID() == setting.id)
            {
                EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getValue()), setting.plain, 1e-3f) << "component";
                // The controller's plain values are the parameter's normalised ones (the
                // mapping saved projects know), so the host shows what the component holds.
                EXPECT_NEAR (controllerPlain (plugin.getController(), ranged->getName (128)), ranged->getValue(), 1e-4)
                    << "controller";
            }
    }
}

TEST (Vst3SavedStates, QFSendStatesSavedByRelease141KeepTheUsersName)
{
    keybus::test::ScopedRegion bus{ "savedsender" };
    Vst3Plugin plugin (QFSEND_VST3_BINARY);
    QFSendProcessor reader (keybus::test::testRegion);
    reopen (plugin, saved::kSenderComponent, saved::kSenderController, reader);
    EXPECT_EQ (reader.getSendName(), saved::kSenderName);
    EXPECT_TRUE (reader.isUserNamed());
}

namespace
{
/** A description's lines, without the parameter count, the process context the component asks
    for (neither is saved anywhere) and, with readOnlyToo false, the read-only parameters. */
std::vector<std::string> comparable (const std::string& description, bool readOnlyToo)
{
    std::vector<std::string> kept;
    std::istringstream lines (description);
    bool skipping = false;
    for (std::string line; std::getline (lines, line);)
    {
        if (line.rfind ("parameter ", 0) == 0)
        {
            const auto flags = std::stoul (line.substr (line.rfind ('|') + 1));
            skipping = ! readOnlyToo && (flags & Vst::ParameterInfo::kIsReadOnly) != 0;
        }
        else if (line.rfind ("  at ", 0) != 0)
            skipping = false;
        if (skipping || line.rfind ("parameters ", 0) == 0 || line.rfind ("context requirements", 0) == 0)
            continue;
        kept.push_back (line);
    }
    return kept;
}

void expectDescribedAsReleased (const char* binary, const char* fixture)
{
    Vst3Plugin plugin (binary);
    ASSERT_TRUE (plugin.loaded());
    const auto now = testsupport::describe (plugin);
    const auto bytes = bytesOf (fixture);
    EXPECT_EQ (comparable (now, false), comparable ({ bytes.begin(), bytes.end() }, true)) << now;
}
} // namespace

TEST (Vst3SavedStates, HostsReadOfEachPluginWhatRelease141ToldThemButTheMeters)
{
    keybus::test::ScopedRegion bus{ "described" };
    expectDescribedAsReleased (QF8526_VST3_BINARY, saved::kCompressorInterface);
    expectDescribedAsReleased (QFSEND_VST3_BINARY, saved::kSenderInterface);
}
