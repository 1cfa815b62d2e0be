// The QF.8526 program: the framework's standalone window around the processor. It differs from
// the framework's own application in three things. On the very first start, when the audio input
// and output are different devices (no loop from the output back into the input is possible
// through one device), the input starts live instead of muted; later starts keep whatever the
// user chose under Settings. And the window always fits the editor: when a window manager or
// another program sizes it beyond what the editor's size rules allow, it returns to the size
// around the editor instead of showing an empty band. Until the user has loaded or saved a
// state, "Load a saved state..." opens in the installed factory presets' folder. And what it
// reads from outside is bounded: a saved state in the settings file that could not be a state is
// set aside before the framework decodes it (a bad length would end the program at every start),
// and a state file is read only if it is no larger than the largest state.
// The framework's standalone window needs these first, in this order.
// clang-format off
#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
// clang-format on

#include "border/StateBlob.h"

#include <iostream>
#include <optional>

namespace
{
constexpr const char* kMuteInputKey = "shouldMuteInput"; // the framework's own settings keys
constexpr const char* kLastStateKey = "lastStateFile";
constexpr const char* kStateKey = "filterState";
constexpr int kLoadStateItem = 3; // the framework's options menu, in its order
const char* const kOptionsMenu[]{ "Audio/MIDI Settings...", "Save current state...", "Load a saved state...",
                                  "Reset to default state" };

/** Where an install puts the factory presets, beside the program's bin folder. */
juce::File installedPresets()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getSiblingFile ("share/qf8526/presets");
}

const juce::Component* findEditor (const juce::Component& content)
{
    for (const auto* child : content.getChildren())
        if (dynamic_cast<const juce::AudioProcessorEditor*> (child) != nullptr)
            return child;
    return nullptr;
}

/** The file's bytes if it can be a saved state (no larger than the largest), else nothing. */
std::optional<juce::MemoryBlock> readStateFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk() || in.getTotalLength() > border::kMaxBlobBytes)
        return std::nullopt;
    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, border::kMaxBlobBytes);
    return data;
}

class QF8526Window : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    /** The framework's options menu, with our own loader behind "Load a saved state...". */
    void buttonClicked (juce::Button*) override
    {
        juce::PopupMenu menu;
        for (int item = 1; item <= static_cast<int> (std::size (kOptionsMenu)); ++item)
        {
            if (item == 2 || item == 4)
                menu.addSeparator();
            menu.addItem (item, TRANS (kOptionsMenu[item - 1]));
        }
        menu.showMenuAsync (juce::PopupMenu::Options(),
                            [safe = juce::Component::SafePointer<QF8526Window> (this)] (int result)
                            {
                                if (safe == nullptr || result == 0)
                                    return;
                                if (result == kLoadStateItem)
                                    safe->askToLoadState();
                                else
                                    safe->handleMenuResult (result);
                            });
    }

    void resized() override
    {
        juce::StandaloneFilterWindow::resized();
        auto* content = getContentComponent();
        const auto* editor = content != nullptr ? findEditor (*content) : nullptr;
        if (editor == nullptr)
            return;
        const int width = editor->getRight(), height = editor->getBottom(); // the notice sits above it
        if (width != content->getWidth() || height != content->getHeight())
            juce::MessageManager::callAsync (
                [safe = juce::Component::SafePointer<QF8526Window> (this), width, height]
                {
                    if (safe != nullptr)
                        safe->setContentComponentSize (width, height);
                });
    }

private:
    void askToLoadState()
    {
        auto& holder = *getPluginHolder();
        holder.stateFileChooser = std::make_unique<juce::FileChooser> (
            TRANS ("Load a saved state"), holder.getLastFile(), juce::StandalonePluginHolder::getFilePatterns ({}));
        holder.stateFileChooser->launchAsync (
            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
            [&holder] (const juce::FileChooser& chooser)
            {
                if (chooser.getResult() == juce::File{})
                    return;
                holder.setLastFile (chooser);
                if (const auto data = readStateFile (chooser.getResult()))
                    holder.processor->setStateInformation (data->getData(), static_cast<int> (data->getSize()));
                else
                    juce::AlertWindow::showMessageBoxAsync (
                        juce::MessageBoxIconType::WarningIcon, TRANS ("Error whilst loading"),
                        TRANS ("Couldn't read a saved state from the file: it cannot be read, or it is larger than any "
                               "saved state."));
            });
    }
};

/** A saved state in the settings that is not the framework's encoding of a blob within our
    bounds is set aside: the framework would take its length on trust. It is looked for in the
    user's settings and in the common ones they fall back on (on Linux, with our folder name, the
    same file). True when one was. */
bool setAsideUnreadableState (juce::ApplicationProperties& properties)
{
    bool setAside = false;
    for (auto* settings : { properties.getUserSettings(), properties.getCommonSettings (false) })
    {
        const auto text = settings != nullptr ? settings->getValue (kStateKey) : juce::String();
        if (text.isEmpty()
            || border::decodeLengthPrefixedBase64 (text.toRawUTF8(), text.getNumBytesAsUTF8()).has_value())
            continue;
        settings->removeValue (kStateKey);
        settings->saveIfNeeded();
        setAside = true;
    }
    return setAside;
}

class QF8526App : public juce::JUCEApplication
{
public:
    QF8526App()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        auto* settings = appProperties.getUserSettings();
        const bool setAside = setAsideUnreadableState (appProperties);
        const bool firstStart = ! settings->containsKey (kMuteInputKey);
        if (const auto presets = installedPresets(); ! settings->containsKey (kLastStateKey) && presets.isDirectory())
            settings->setValue (kLastStateKey, presets.getFullPathName());
        window = std::make_unique<QF8526Window> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), settings,
            false);
        if (firstStart)
            unmuteSeparateDevices (*window->getPluginHolder());
        window->setVisible (true);
        if (setAside)
        {
            const auto notice = "The settings file " + settings->getFile().getFullPathName()
                + " held a saved state that could not be read. It was set aside and the program started with its"
                  " default settings; your other settings are kept.";
            std::cerr << notice << std::endl;
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                    TRANS ("Saved state set aside"), notice);
        }
    }

    void shutdown() override
    {
        window = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();
        quit();
    }

private:
    static void unmuteSeparateDevices (juce::StandalonePluginHolder& holder)
    {
        const auto setup = holder.deviceManager.getAudioDeviceSetup();
        if (setup.inputDeviceName.isNotEmpty() && setup.inputDeviceName != setup.outputDeviceName)
            holder.getMuteInputValue() = false;
    }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<QF8526Window> window;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (QF8526App)
