/*
 * Stands between the host's parameter changes and their reader, passing calls through while
 * filtering counts and values. wrap must be given a non-null host object before the other calls,
 * since they use it unchecked. Each host queue handed out is wrapped in a slot of a fixed array,
 * so nothing is allocated, and the slot's getPoint checks every value as it is read.
 */
#include "SaneParameterChanges.h"

#include "border/core/HostValue.h"

#include <algorithm>
#include <cmath>

namespace vst3
{
using namespace Steinberg;

Vst::IParameterChanges* SaneParameterChanges::wrap (Vst::IParameterChanges* hostChanges) noexcept
{
    host = hostChanges;
    // Null stays null, so a call without changes still looks like one to the reader.
    return host != nullptr ? this : nullptr;
}

int32 PLUGIN_API SaneParameterChanges::getParameterCount()
{
    // A host reporting 100 queues is read as having 64, and a negative count as none.
    return std::clamp (host->getParameterCount(), 0, kMaxQueues);
}

Vst::IParamValueQueue* PLUGIN_API SaneParameterChanges::getParameterData (int32 index)
{
    if (index < 0 || index >= kMaxQueues)
        return nullptr;
    auto* hostQueue = host->getParameterData (index);
    if (hostQueue == nullptr)
        return nullptr;
    // Each index has its own slot, so queues fetched for different indexes can be used side by
    // side. A slot points to the host's queue from the latest fetch.
    auto& queue = queues[static_cast<size_t> (index)];
    queue.host = hostQueue;
    return &queue;
}

Vst::IParamValueQueue* PLUGIN_API SaneParameterChanges::addParameterData (const Vst::ParamID&, int32& index)
{
    index = -1;
    return nullptr; // input changes are read only
}

tresult PLUGIN_API SaneParameterChanges::queryInterface (const TUID wanted, void** obj)
{
    // No reference is counted, as addRef and release do nothing: the pointer lives only as long as
    // the object's holder.
    if (is<FUnknown> (wanted) || is<Vst::IParameterChanges> (wanted))
    {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API SaneParameterChanges::Queue::getPoint (int32 index, int32& offset, Vst::ParamValue& value)
{
    // The host writes into a local, so the caller's value changes only when the point is accepted.
    // The offset goes straight to the caller, even for a refused point.
    Vst::ParamValue got = 0.0;
    const tresult result = host->getPoint (index, offset, got);
    const auto held = border::hostValue (got, 0.0, 1.0);
    if (result != kResultOk || ! held.has_value())
        return kResultFalse;
    value = *held;
    return kResultOk;
}

tresult PLUGIN_API SaneParameterChanges::Queue::addPoint (int32, Vst::ParamValue, int32& index)
{
    index = -1;
    return kResultFalse;
}

tresult PLUGIN_API SaneParameterChanges::Queue::queryInterface (const TUID wanted, void** obj)
{
    if (is<FUnknown> (wanted) || is<Vst::IParamValueQueue> (wanted))
    {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}
} // namespace vst3
