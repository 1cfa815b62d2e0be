#pragma once
// The framework's audio component with a border post between it and the host: a saved state
// reaches it only whole, the processing setup only at a rate and block length we run, process
// calls only as long as announced, and parameter changes only as finite values in range.
// Its connection point and unit answers are ours too: whichever interface a host asks for, it
// gets this object, never the framework's bare one.

#include "ComObject.h"
#include "Connection.h"
#include "GuardedUnitInfo.h"
#include "SaneParameterChanges.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

namespace vst3
{
class GuardedComponent final : public Steinberg::Vst::IComponent,
                               public Steinberg::Vst::IAudioProcessor,
                               public Steinberg::Vst::IProcessContextRequirements,
                               public GuardedConnectionPoint,
                               public GuardedUnitInfo,
                               private RefCounted
{
public:
    /** Takes over the reference to the framework's component. */
    explicit GuardedComponent (Steinberg::Vst::IComponent* framework);

    // IComponent
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    Steinberg::tresult PLUGIN_API getControllerClassId (Steinberg::TUID classId) override;
    Steinberg::tresult PLUGIN_API setIoMode (Steinberg::Vst::IoMode mode) override;
    Steinberg::int32 PLUGIN_API getBusCount (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
    Steinberg::tresult PLUGIN_API getBusInfo (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                              Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
    Steinberg::tresult PLUGIN_API getRoutingInfo (Steinberg::Vst::RoutingInfo& in,
                                                  Steinberg::Vst::RoutingInfo& out) override;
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

    // IConnectionPoint: only the framework's own message, checked, reaches the component.
    Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) override
    {
        return deliverToComponent (message);
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return addReference(); }
    Steinberg::uint32 PLUGIN_API release() override { return releaseReference(); }

    /** Buses and channels a split process call can carry; the plug-ins have far fewer. */
    static constexpr int kMaxBuses = 8, kMaxChannels = 8;

private:
    ~GuardedComponent() override;

    Steinberg::tresult processWhole (Steinberg::Vst::ProcessData& data);
    /** Buses no host could hand over: missing arrays, channel counts out of range, no channels. */
    static bool impossibleBuses (const Steinberg::Vst::ProcessData& data) noexcept;
    /** Silence on every output channel the host handed over; with keepInPlace, not on those it
        shares with an input (processing in place: they carry this call's input). */
    static void silenceOutputs (Steinberg::Vst::ProcessData& data, bool keepInPlace = false) noexcept;
    static size_t sampleBytes (Steinberg::int32 symbolicSampleSize) noexcept
    {
        return symbolicSampleSize == Steinberg::Vst::kSample64 ? sizeof (double) : sizeof (float);
    }
    /** Runs a block longer than the processing setup announced in pieces of the announced length. */
    Steinberg::tresult processInPieces (Steinberg::Vst::ProcessData& data);
    void offsetBuses (const Steinberg::Vst::AudioBusBuffers* from, Steinberg::int32 numBuses, int direction,
                      Steinberg::int32 offset);

    Steinberg::Vst::IComponent* inner;
    Steinberg::Vst::IAudioProcessor* innerProcessor;
    Steinberg::Vst::IProcessContextRequirements* innerRequirements;

    // What the last accepted setupProcessing announced: written on the message thread while the
    // host does not process, read by process.
    std::atomic<Steinberg::int32> maxBlock{ 1024 }; // the framework's own default
    std::atomic<Steinberg::int32> sampleSize{ Steinberg::Vst::kSample32 };

    // process' workspace, audio thread only.
    SaneParameterChanges changes;
    Steinberg::Vst::AudioBusBuffers pieceBuses[2][kMaxBuses]{};
    void* pieceChannels[2][kMaxBuses][kMaxChannels]{};
};
} // namespace vst3
