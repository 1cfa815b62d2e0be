#pragma once
// One plug-in instance as its VST3 component and edit controller share it: the processor, the
// bypass switch VST3 hosts expect of every plug-in, and the parameters as hosts see them. The
// component makes it; its controller holds it from the moment the pair is connected, so either
// may end first.

#include "Parameters.h"
#include "Product.h"

#include "adapter/HostValues.h"
#include "adapter/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace vst3
{
class Plugin
{
public:
    Plugin();
    ~Plugin();

    juce::AudioProcessor& getProcessor() noexcept { return *processor; }
    juce::AudioParameterBool& getBypass() noexcept { return bypass; }
    const Parameters& getParameters() const noexcept { return parameters; }

    /** Sets a parameter to a host's value (held to 0..1; a value that is no number is refused),
        as the host's, never the user's edit. Host's threads. */
    bool setFromHost (const Parameters::Entry& entry, double value);
    /** The same for a value the host sends with a process call: the parameter holds it at once,
        its listeners are told by tellHostValues. Audio thread: wait-free, and no thread-local
        storage (its first use on a thread allocates in a loaded library). */
    void applyFromProcess (const Parameters::Entry& entry, double value) noexcept;
    /** Tells the listeners of the parameters process calls have set since, as the host's values.
        Any thread but the audio thread. */
    void tellHostValues();

    /** Whether a host's thread is applying what the host restores or sets: changes it makes to
        the processor meanwhile are the host's own, not edits to tell the host of. */
    bool hostIsSetting() const noexcept { return hostSetting.load() > 0; }
    class HostSetting
    {
    public:
        explicit HostSetting (Plugin& p) noexcept : plugin (p) { ++plugin.hostSetting; }
        ~HostSetting() { --plugin.hostSetting; }
        HostSetting (const HostSetting&) = delete;
        HostSetting& operator= (const HostSetting&) = delete;

    private:
        Plugin& plugin;
    };

private:
    std::atomic<int> hostSetting{ 0 };
    juce::ScopedJuceInitialiser_GUI framework;
    juce::SharedResourcePointer<adapter::MessageThread> messages;
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioParameterBool bypass{ "byps", "Bypass", false };
    const Parameters parameters;
    adapter::HostValues fromProcess{ parameters.settable() };
};
} // namespace vst3
