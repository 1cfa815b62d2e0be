// The framework's edit controller with a border post between it and the host. A restart
// request it makes while the host is restoring a state (its setComponentState call, or the
// component's setState, where the processor reports a new latency) reaches the host later, on
// the message thread, after that call has returned (see RestoreScope). A value that is not a
// finite number never reaches a parameter, and no exception reaches the host.

#include "GuardedController.h"

#include "state/Guarded.h"

#include "ComObject.h"
#include "RestoreScope.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vst3
{
namespace
{
using namespace Steinberg;
using state::guarded;

/** Passes the host's component handler through, holding back restarts during a restore. */
class DeferringHandler final : public Vst::IComponentHandler, private RefCounted
{
public:
    explicit DeferringHandler (Vst::IComponentHandler* hostHandler) : host (hostHandler) { host->addRef(); }

    Vst::IComponentHandler* hostHandler() const { return host; }

    tresult PLUGIN_API beginEdit (Vst::ParamID id) override { return host->beginEdit (id); }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue v) override { return host->performEdit (id, v); }
    tresult PLUGIN_API endEdit (Vst::ParamID id) override { return host->endEdit (id); }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if (! RestoreScope::active())
            return host->restartComponent (flags);
        addRef();
        juce::MessageManager::callAsync (
            [this, flags]
            {
                host->restartComponent (flags);
                release();
            });
        return kResultOk;
    }

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (is<FUnknown> (wanted) || is<Vst::IComponentHandler> (wanted))
        {
            addRef();
            *obj = static_cast<Vst::IComponentHandler*> (this);
            return kResultOk;
        }
        return host->queryInterface (wanted, obj); // the host's further handler interfaces
    }
    uint32 PLUGIN_API addRef() override { return addReference(); }
    uint32 PLUGIN_API release() override { return releaseReference(); }

private:
    ~DeferringHandler() override { host->release(); }

    Vst::IComponentHandler* host;
};

/** The framework's edit controller with the handler above between it and the host. Every
    interface other than the controller's own is the framework object's. */
class GuardedController final : public Vst::IEditController, private RefCounted
{
public:
    explicit GuardedController (Vst::IEditController* framework) : inner (framework) {}

    tresult PLUGIN_API setComponentState (IBStream* state) override
    {
        const RestoreScope restoring;
        return guarded (kInternalError, [&] { return inner->setComponentState (state); });
    }

    tresult PLUGIN_API setComponentHandler (Vst::IComponentHandler* hostHandler) override
    {
        if (handler != nullptr && handler->hostHandler() == hostHandler)
            return kResultTrue;
        return guarded (kInternalError,
                        [&]
                        {
                            auto* previous = handler;
                            handler = hostHandler != nullptr ? new DeferringHandler (hostHandler) : nullptr;
                            const tresult result = inner->setComponentHandler (handler);
                            if (previous != nullptr)
                                previous->release();
                            return result;
                        });
    }

    tresult PLUGIN_API initialize (FUnknown* context) override
    {
        return guarded (kInternalError, [&] { return inner->initialize (context); });
    }
    tresult PLUGIN_API terminate() override
    {
        return guarded (kInternalError, [&] { return inner->terminate(); });
    }
    tresult PLUGIN_API setState (IBStream* state) override
    {
        return guarded (kInternalError, [&] { return inner->setState (state); });
    }
    tresult PLUGIN_API getState (IBStream* state) override
    {
        return guarded (kInternalError, [&] { return inner->getState (state); });
    }
    int32 PLUGIN_API getParameterCount() override
    {
        return guarded (0, [&] { return inner->getParameterCount(); });
    }
    tresult PLUGIN_API getParameterInfo (int32 index, Vst::ParameterInfo& info) override
    {
        return guarded (kInternalError, [&] { return inner->getParameterInfo (index, info); });
    }
    tresult PLUGIN_API getParamStringByValue (Vst::ParamID id, Vst::ParamValue v, Vst::String128 text) override
    {
        if (! std::isfinite (v) || text == nullptr)
            return kInvalidArgument;
        return guarded (kInternalError, [&] { return inner->getParamStringByValue (id, sane (v), text); });
    }
    tresult PLUGIN_API getParamValueByString (Vst::ParamID id, Vst::TChar* text, Vst::ParamValue& v) override
    {
        if (text == nullptr)
            return kInvalidArgument;
        // A String128 is read within its 128 characters, whether the host ended it or not; a text
        // that reads as no number ("nan", "inf") is no value.
        Vst::String128 bounded{};
        for (size_t i = 0; i + 1 < std::size (bounded) && text[i] != 0; ++i)
            bounded[i] = text[i];
        return guarded (kInternalError,
                        [&]
                        {
                            Vst::ParamValue value = 0.0;
                            const tresult result = inner->getParamValueByString (id, bounded, value);
                            if (result != kResultOk)
                                return result;
                            if (! std::isfinite (value))
                                return tresult{ kResultFalse };
                            v = sane (value);
                            return result;
                        });
    }
    Vst::ParamValue PLUGIN_API normalizedParamToPlain (Vst::ParamID id, Vst::ParamValue v) override
    {
        return guarded (0.0, [&] { return finite (inner->normalizedParamToPlain (id, sane (v))); });
    }
    Vst::ParamValue PLUGIN_API plainParamToNormalized (Vst::ParamID id, Vst::ParamValue v) override
    {
        // A plain value beyond any number is held at the largest; not a number at all maps to 0.
        const auto plain = std::isnan (v)
            ? 0.0
            : std::clamp (v, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
        return guarded (0.0, [&] { return sane (inner->plainParamToNormalized (id, plain)); });
    }
    Vst::ParamValue PLUGIN_API getParamNormalized (Vst::ParamID id) override
    {
        return guarded (0.0, [&] { return inner->getParamNormalized (id); });
    }
    tresult PLUGIN_API setParamNormalized (Vst::ParamID id, Vst::ParamValue v) override
    {
        if (! std::isfinite (v))
            return kInvalidArgument; // the parameter keeps its value
        return guarded (kInternalError, [&] { return inner->setParamNormalized (id, sane (v)); });
    }
    IPlugView* PLUGIN_API createView (FIDString name) override
    {
        return guarded (nullptr, [&] { return inner->createView (name); });
    }

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (is<FUnknown> (wanted) || is<IPluginBase> (wanted) || is<Vst::IEditController> (wanted))
        {
            addRef();
            *obj = static_cast<Vst::IEditController*> (this);
            return kResultOk;
        }
        return inner->queryInterface (wanted, obj);
    }
    uint32 PLUGIN_API addRef() override { return addReference(); }
    uint32 PLUGIN_API release() override { return releaseReference(); }

private:
    ~GuardedController() override
    {
        inner->release();
        if (handler != nullptr)
            handler->release();
    }

    /** A normalised value held to 0..1, and 0 when it is not a number. */
    static Vst::ParamValue sane (Vst::ParamValue v) { return std::isfinite (v) ? std::clamp (v, 0.0, 1.0) : 0.0; }
    static Vst::ParamValue finite (Vst::ParamValue v) { return std::isfinite (v) ? v : 0.0; }

    Vst::IEditController* inner;
    DeferringHandler* handler = nullptr;
};
} // namespace

Vst::IEditController* guardController (Vst::IEditController* framework) { return new GuardedController (framework); }
} // namespace vst3
