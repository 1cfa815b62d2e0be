#pragma once
// The host's parameter changes for one process call, as the framework's wrapper reads them,
// with every point that is not a finite number left out and every value held to 0..1: the
// wrapper stores what it reads without checking it.

#include "ComObject.h"

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <array>

namespace vst3
{
class SaneParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    /** Host queues beyond this count are not read: each plug-in has fewer parameters. */
    static constexpr int kMaxQueues = 64;

    /** Wraps the host's changes for the coming call. Audio thread; allocates nothing. */
    Steinberg::Vst::IParameterChanges* wrap (Steinberg::Vst::IParameterChanges* hostChanges) noexcept;

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID&,
                                                                  Steinberg::int32& index) override;

    // Owned by the component that holds it.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    class Queue final : public Steinberg::Vst::IParamValueQueue
    {
    public:
        Steinberg::Vst::IParamValueQueue* host = nullptr;

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return host->getParameterId(); }
        Steinberg::int32 PLUGIN_API getPointCount() override { return host->getPointCount(); }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset,
                                                Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32& index) override;

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
    };

    Steinberg::Vst::IParameterChanges* host = nullptr;
    std::array<Queue, kMaxQueues> queues;
};
} // namespace vst3
