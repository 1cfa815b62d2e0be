#pragma once
// A plug-in's VST3 edit controller. Once connected to its component it shows the component's
// parameters as they are in the processor the two share: a value a host restores or sets is
// there at once (a host reading it back after setComponentState gets the restored value, and no
// refresh follows that a host could take for the user's edit). Edits made in the window reach the
// host as its edits; a new latency and changes to what is saved beyond the parameters reach it
// later, on the message thread, never from inside one of its own calls.

#include "ComObject.h"
#include "Pairing.h"
#include "Plugin.h"
#include "UnitInfo.h"

#include <pluginterfaces/vst/ivstchannelcontextinfo.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace vst3
{
class Controller final : public Steinberg::Vst::IEditController,
                         public Steinberg::Vst::IEditController2,
                         public Steinberg::Vst::IMidiMapping,
                         public Steinberg::Vst::ChannelContext::IInfoListener,
                         public PeerPoint,
                         public UnitInfo,
                         private juce::AudioProcessorListener,
                         private juce::AudioProcessorParameter::Listener,
                         private juce::AsyncUpdater,
                         private RefCounted
{
public:
    Controller() = default;

    /** What a controller answers to, beside the interfaces: another controller is never a peer. */
    static const Steinberg::FUID iid;

    // IEditController
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown*) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API terminate() override;
    Steinberg::tresult PLUGIN_API setComponentState (Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream* state) override;
    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::tresult PLUGIN_API getParameterInfo (Steinberg::int32 index,
                                                    Steinberg::Vst::ParameterInfo& info) override;
    Steinberg::tresult PLUGIN_API getParamStringByValue (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value,
                                                         Steinberg::Vst::String128 text) override;
    Steinberg::tresult PLUGIN_API getParamValueByString (Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* text,
                                                         Steinberg::Vst::ParamValue& value) override;
    Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain (Steinberg::Vst::ParamID id,
                                                                  Steinberg::Vst::ParamValue value) override;
    Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized (Steinberg::Vst::ParamID id,
                                                                  Steinberg::Vst::ParamValue value) override;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API setParamNormalized (Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API setComponentHandler (Steinberg::Vst::IComponentHandler* handler) override;
    Steinberg::IPlugView* PLUGIN_API createView (Steinberg::FIDString name) override;

    // IEditController2
    Steinberg::tresult PLUGIN_API setKnobMode (Steinberg::Vst::KnobMode mode) override;
    Steinberg::tresult PLUGIN_API openHelp (Steinberg::TBool) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API openAboutBox (Steinberg::TBool) override { return Steinberg::kResultFalse; }

    // IMidiMapping: no controller number moves a parameter.
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment (Steinberg::int32, Steinberg::int16,
                                                               Steinberg::Vst::CtrlNumber,
                                                               Steinberg::Vst::ParamID&) override
    {
        return Steinberg::kResultFalse;
    }

    // IInfoListener: the track's name and colour reach the processor.
    Steinberg::tresult PLUGIN_API setChannelContextInfos (Steinberg::Vst::IAttributeList* list) override;

    // IConnectionPoint
    Steinberg::tresult PLUGIN_API connect (Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return addReference(); }
    Steinberg::uint32 PLUGIN_API release() override { return releaseReference(); }

private:
    ~Controller() override;

    void pair (std::shared_ptr<Plugin> found);
    void unpair();
    juce::AudioProcessor* programsOf() override { return plugin != nullptr ? &plugin->getProcessor() : nullptr; }
    const Parameters::Entry* entry (Steinberg::Vst::ParamID id) const;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void parameterValueChanged (int, float value) override;     // the bypass switch
    void parameterGestureChanged (int, bool starting) override; // the bypass switch
    /** An edit of the user's: told to the host at once, on the message thread only. */
    void edited (Steinberg::Vst::ParamID id, double value);
    void gesture (Steinberg::Vst::ParamID id, bool starting);
    void handleAsyncUpdate() override;

    std::shared_ptr<Plugin> plugin;
    /** The host's handler, with a reference of the caller's own, or null. Any thread. */
    Steinberg::Vst::IComponentHandler* heldHandler();

    Steinberg::Vst::IComponentHandler* handler = nullptr; // set on the host's thread, used on the message thread
    std::mutex handlerLock;
    int latency = 0; // the latency last told to the host
    /** What is yet to be told on the message thread: restart flags, and kDirty. */
    std::atomic<int> untold{ 0 };
    static constexpr int kDirty = 1 << 30;
};
} // namespace vst3
