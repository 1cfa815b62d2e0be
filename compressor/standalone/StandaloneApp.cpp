// The QF.8526 program: the framework's standalone window around the processor. It differs from
// the framework's own application in three things. On the very first start, when the audio input
// and output are different devices (no loop from the output back into the input is possible
// through one device), the input starts live instead of muted; later starts keep whatever the
// user chose under Settings. And the window always fits the editor: when a window manager or
// another program sizes it beyond what the editor's size rules allow, it returns to the size
// around the editor instead of showing an empty band. And until the user has loaded or saved a
// state, "Load a saved state..." opens in the installed factory presets' folder.
// The framework's standalone window needs these first, in this order.
// clang-format off
#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
// clang-format on

namespace
{
constexpr const char* kMuteInputKey = "shouldMuteInput"; // the framework's own settings keys
constexpr const char* kLastStateKey = "lastStateFile";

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

class QF8526Window : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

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
};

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
