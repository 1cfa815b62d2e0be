// The framework's edit controller with a border post between it and the host. A restart
// request it makes while the host is restoring a state (its setComponentState call, or the
// component's setState, where the processor reports a new latency) reaches the host later, on
// the message thread, after that call has returned (see RestoreScope). The values a restore
// brings are the host's at once: setComponentState takes them all and says so, and no host gets
// a parameter refresh after its own restore, which a host may count as the user's edit (Ardour
// 7.3 read a recalled preset as changed and a reopened session as modified). A value that is not a
// finite number never reaches a parameter, a text is read within its 128 characters, and no
// exception reaches the host. Every interface a host can ask of it is this object (the editor
// view is a guarded view of its own).

#include "GuardedController.h"

#include "border/core/Guarded.h"
#include "border/core/HostValue.h"

#include "ComObject.h"
#include "Connection.h"
#include "GuardedUnitInfo.h"
#include "GuardedView.h"
#include "RestoreScope.h"

#include <pluginterfaces/vst/ivstchannelcontextinfo.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vst3
{
namespace
{
using namespace Steinberg;
using border::guarded;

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
        // The host has the restored values from setComponentState already.
        flags &= ~Vst::kParamValuesChanged;
        if (flags == 0)
            return kResultOk;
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

/** A host's channel attributes with every text it writes ended within the size it was given. */
class EndedTexts final : public OneCallObject<Vst::IAttributeList>
{
public:
    explicit EndedTexts (Vst::IAttributeList& hostList) : host (hostList) {}

    tresult PLUGIN_API getString (AttrID id, Vst::TChar* text, uint32 bytes) override
    {
        const tresult result = host.getString (id, text, bytes);
        if (text != nullptr && bytes >= sizeof (Vst::TChar))
            text[bytes / sizeof (Vst::TChar) - 1] = 0;
        return result;
    }
    tresult PLUGIN_API getInt (AttrID id, int64& value) override { return host.getInt (id, value); }
    tresult PLUGIN_API getFloat (AttrID id, double& value) override { return host.getFloat (id, value); }
    tresult PLUGIN_API getBinary (AttrID id, const void*& data, uint32& bytes) override
    {
        return host.getBinary (id, data, bytes);
    }
    tresult PLUGIN_API setInt (AttrID, int64) override { return kResultFalse; }
    tresult PLUGIN_API setFloat (AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API setString (AttrID, const Vst::TChar*) override { return kResultFalse; }
    tresult PLUGIN_API setBinary (AttrID, const void*, uint32) override { return kResultFalse; }

private:
    Vst::IAttributeList& host;
};

/** The framework's edit controller with the handler above between it and the host. */
class GuardedController final : public Vst::IEditController,
                                public Vst::IEditController2,
                                public Vst::IMidiMapping,
                                public Vst::ChannelContext::IInfoListener,
                                public GuardedConnectionPoint,
                                public GuardedUnitInfo,
                                private RefCounted
{
public:
    GuardedController (Vst::IEditController* framework, const void* frameworkAddress)
        : GuardedConnectionPoint (queried<Vst::IConnectionPoint> (framework), Side::controller),
          GuardedUnitInfo (queried<Vst::IUnitInfo> (framework)), inner (framework),
          inner2 (queried<Vst::IEditController2> (framework)), innerMidi (queried<Vst::IMidiMapping> (framework)),
          innerListener (queried<Vst::ChannelContext::IInfoListener> (framework)), address (frameworkAddress)
    {
        if (address != nullptr)
            addController (address);
    }

    tresult PLUGIN_API setComponentState (IBStream* state) override
    {
        const RestoreScope restoring;
        // The framework takes every parameter's value from the component, then answers with its
        // base class's "not implemented": the values were taken, and a host that reads them back
        // only after a successful call must hear so.
        return guarded (kInternalError,
                        [&]
                        {
                            const tresult result = inner->setComponentState (state);
                            return result == kNotImplemented ? tresult{ kResultOk } : result;
                        });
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
        const auto held = border::hostValue (v, 0.0, 1.0);
        if (! held.has_value())
            return kInvalidArgument; // the parameter keeps its value
        return guarded (kInternalError, [&] { return inner->setParamNormalized (id, *held); });
    }
    IPlugView* PLUGIN_API createView (FIDString name) override
    {
        if (name == nullptr)
            return nullptr;
        return guarded (static_cast<IPlugView*> (nullptr),
                        [&]
                        {
                            IPlugView* view = inner->createView (name);
                            return view != nullptr ? guardView (view) : nullptr;
                        });
    }

    // IEditController2
    tresult PLUGIN_API setKnobMode (Vst::KnobMode mode) override
    {
        return inner2 == nullptr ? kNotImplemented : guarded (kInternalError, [&] { return inner2->setKnobMode (mode); });
    }
    tresult PLUGIN_API openHelp (TBool onlyCheck) override
    {
        return inner2 == nullptr ? kNotImplemented : guarded (kInternalError, [&] { return inner2->openHelp (onlyCheck); });
    }
    tresult PLUGIN_API openAboutBox (TBool onlyCheck) override
    {
        return inner2 == nullptr ? kNotImplemented
                                 : guarded (kInternalError, [&] { return inner2->openAboutBox (onlyCheck); });
    }

    // IMidiMapping: a channel and controller number within MIDI's, or no assignment.
    tresult PLUGIN_API getMidiControllerAssignment (int32 bus, int16 channel, Vst::CtrlNumber number,
                                                    Vst::ParamID& id) override
    {
        constexpr int16 kChannels = 16;
        if (innerMidi == nullptr || channel < 0 || channel >= kChannels || number < 0
            || number >= Vst::kCountCtrlNumber)
            return kResultFalse;
        return guarded (kInternalError,
                        [&] { return innerMidi->getMidiControllerAssignment (bus, channel, number, id); });
    }

    // IInfoListener
    tresult PLUGIN_API setChannelContextInfos (Vst::IAttributeList* list) override
    {
        if (list == nullptr)
            return kInvalidArgument;
        if (innerListener == nullptr)
            return kNotImplemented;
        EndedTexts ended (*list);
        return guarded (kInternalError, [&] { return innerListener->setChannelContextInfos (&ended); });
    }

    // IConnectionPoint: the framework's controller listens to no message from its component.
    tresult PLUGIN_API notify (Vst::IMessage* message) override
    {
        return message == nullptr ? kInvalidArgument : kResultOk;
    }

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        if (is<FUnknown> (wanted) || is<IPluginBase> (wanted) || is<Vst::IEditController> (wanted))
            *obj = static_cast<Vst::IEditController*> (this);
        else if (is<Vst::IEditController2> (wanted) && inner2 != nullptr)
            *obj = static_cast<Vst::IEditController2*> (this);
        else if (is<Vst::IMidiMapping> (wanted) && innerMidi != nullptr)
            *obj = static_cast<Vst::IMidiMapping*> (this);
        else if (is<Vst::ChannelContext::IInfoListener> (wanted) && innerListener != nullptr)
            *obj = static_cast<Vst::ChannelContext::IInfoListener*> (this);
        else if (is<Vst::IConnectionPoint> (wanted) && innerPoint != nullptr)
            *obj = static_cast<Vst::IConnectionPoint*> (this);
        else if (is<Vst::IUnitInfo> (wanted))
            *obj = static_cast<Vst::IUnitInfo*> (this);
        else
            return kNoInterface; // the framework's other interfaces are its own business
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return addReference(); }
    uint32 PLUGIN_API release() override { return releaseReference(); }

private:
    ~GuardedController() override
    {
        if (address != nullptr)
            removeController (address);
        for (FUnknown* held : std::initializer_list<FUnknown*>{ innerListener, innerMidi, inner2, inner })
            if (held != nullptr)
                held->release();
        if (handler != nullptr)
            handler->release();
    }

    /** A normalised value held to 0..1, and 0 when it is not a number. */
    static Vst::ParamValue sane (Vst::ParamValue v) { return std::isfinite (v) ? std::clamp (v, 0.0, 1.0) : 0.0; }
    static Vst::ParamValue finite (Vst::ParamValue v) { return std::isfinite (v) ? v : 0.0; }

    Vst::IEditController* const inner;
    Vst::IEditController2* const inner2;
    Vst::IMidiMapping* const innerMidi;
    Vst::ChannelContext::IInfoListener* const innerListener;
    const void* const address;
    DeferringHandler* handler = nullptr;
};
} // namespace

Vst::IEditController* guardController (Vst::IEditController* framework, const void* frameworkAddress)
{
    return new GuardedController (framework, frameworkAddress);
}
} // namespace vst3
