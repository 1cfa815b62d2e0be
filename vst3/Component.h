#pragma once
// A plug-in's VST3 audio component: the buses, the processing setup, the saved state, and the
// process call, which runs the processor without allocating, locking (beyond a try-lock against
// the host's own calls) or calling the system. Host blocks longer than the setup announced run
// in pieces of the announced length; buses the host switched off sound silence; the meters go to
// the host as read-only parameters' values.

#include "ComObject.h"
#include "Pairing.h"
#include "Plugin.h"
#include "UnitInfo.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace vst3
{
class Component final : public Steinberg::Vst::IComponent,
                        public Steinberg::Vst::IAudioProcessor,
                        public Steinberg::Vst::IProcessContextRequirements,
                        public PeerPoint,
                        public UnitInfo,
                        private juce::AudioPlayHead,
                        private RefCounted
{
public:
    Component();

    /** What a component answers to, beside the interfaces: another component is never a peer. */
    static const Steinberg::FUID iid;

    // IComponent
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown*) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API terminate() override;
    Steinberg::tresult PLUGIN_API getControllerClassId (Steinberg::TUID classId) override;
    Steinberg::tresult PLUGIN_API setIoMode (Steinberg::Vst::IoMode) override { return Steinberg::kNotImplemented; }
    Steinberg::int32 PLUGIN_API getBusCount (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
    Steinberg::tresult PLUGIN_API getBusInfo (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                              Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
    Steinberg::tresult PLUGIN_API getRoutingInfo (Steinberg::Vst::RoutingInfo&, Steinberg::Vst::RoutingInfo&) override
    {
        return Steinberg::kNotImplemented;
    }
    Steinberg::tresult PLUGIN_API activateBus (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                               Steinberg::int32 index, Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setActive (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream* state) override;

    // IAudioProcessor
    Steinberg::tresult PLUGIN_API setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs,
                                                      Steinberg::int32 numIns,
                                                      Steinberg::Vst::SpeakerArrangement* outputs,
                                                      Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement (Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                     Steinberg::Vst::SpeakerArrangement& arrangement) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize (Steinberg::int32 size) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing (Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process (Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    // IProcessContextRequirements
    Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

    // IConnectionPoint: the component tells its peer its number; it listens to no message.
    Steinberg::tresult PLUGIN_API connect (Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return addReference(); }
    Steinberg::uint32 PLUGIN_API release() override { return releaseReference(); }

    /** The plug-in of a component of ours, or null for anything else. */
    static std::shared_ptr<Plugin> pluginOf (Steinberg::FUnknown* object);

    /** Buses and channels a process call can carry; the plug-ins have far fewer. */
    static constexpr int kMaxBuses = 8, kMaxChannels = 8;
    /** Meters a product can publish. */
    static constexpr int kMaxMeters = 32;

private:
    ~Component() override;

    juce::Optional<PositionInfo> getPosition() const override;
    juce::AudioProcessor* programsOf() override;
    juce::AudioProcessor& processor() { return plugin->getProcessor(); }
    /** The processor's layout for the host's arrangements, with the buses the host switched off
        disabled where the processor can run without them. Host's thread, not while active. */
    void applyLayout();
    void prepare();
    /** Buses no host could hand over: missing arrays, channel counts out of range. */
    static bool impossibleBuses (const Steinberg::Vst::ProcessData& data) noexcept;
    /** Silence on every output channel the host handed over. */
    static void silenceOutputs (Steinberg::Vst::ProcessData& data) noexcept;
    void applyChanges (Steinberg::Vst::IParameterChanges* changes) noexcept;
    void processPiece (Steinberg::Vst::ProcessData& data, int offset, int samples) noexcept;
    void writeMeters (Steinberg::Vst::IParameterChanges* changes) noexcept;

    std::shared_ptr<Plugin> plugin;
    Steinberg::int64 number;

    // The host's side, set on its thread.
    Steinberg::Vst::ProcessSetup setup{ Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 1024, 44100.0 };
    juce::AudioProcessor::BusesLayout requested; // the host's arrangements
    bool hostActive[2][kMaxBuses]{};
    bool active = false;
    /** Held by the host's calls that change what process uses; process only tries it. */
    std::mutex changing;

    // What process uses, made while inactive.
    int busChannels[2][kMaxBuses]{}; // each bus's channels in the processor's buffer (0: disabled)
    int numBuses[2]{};
    juce::AudioBuffer<float> work;   // inputs copied in, processed in place, copied out
    int prepared = 0;                // the block length prepared for
    double lastMeters[kMaxMeters]{}; // what the host was last told of each meter
    bool metersTold = false;
    Steinberg::Vst::ProcessContext context{};
    Steinberg::int64 pieceOffset = 0;
};
} // namespace vst3
