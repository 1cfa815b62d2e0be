// The plug-ins' VST3 entry point. It serves the framework's factory unchanged except for one
// thing: a restart request the edit controller makes while the host is inside its
// setComponentState call reaches the host later, on the message thread, after that call has
// returned. The framework asks for a parameter refresh from inside setComponentState, and a
// host that holds its processing lock while restoring state and takes the same lock to serve
// the request (Ardour 7.3 when recalling a preset) would otherwise wait on itself.

#include <juce_events/juce_events.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <cstring>

extern "C" Steinberg::IPluginFactory* PLUGIN_API juceGetPluginFactory();

// The interfaces have no virtual destructors: COM objects end through release(), never
// through delete on an interface pointer.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace
{
using namespace Steinberg;

/** Reference counting for the objects below, which are plain COM objects of their own. */
class RefCounted
{
protected:
    virtual ~RefCounted() = default;
    uint32 addReference() { return ++count; }
    uint32 releaseReference()
    {
        const uint32 left = --count;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<uint32> count{ 1 };
};

template <typename Interface> bool is (const TUID iid) { return FUnknownPrivate::iidEqual (iid, Interface::iid); }

/** Passes the host's component handler through, holding back restarts while deferring. */
class DeferringHandler final : public Vst::IComponentHandler, private RefCounted
{
public:
    explicit DeferringHandler (Vst::IComponentHandler* hostHandler) : host (hostHandler) { host->addRef(); }

    Vst::IComponentHandler* hostHandler() const { return host; }
    void deferRestarts (bool on) { deferring = on; }

    tresult PLUGIN_API beginEdit (Vst::ParamID id) override { return host->beginEdit (id); }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue v) override { return host->performEdit (id, v); }
    tresult PLUGIN_API endEdit (Vst::ParamID id) override { return host->endEdit (id); }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if (! deferring)
            return host->restartComponent (flags);
        addRef();
        juce::MessageManager::callAsync ([this, flags]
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
    bool deferring = false; // message thread only, like every edit controller call
};

/** The framework's edit controller with the handler above between it and the host. Every
    interface other than the controller's own is the framework object's. */
class GuardedController final : public Vst::IEditController, private RefCounted
{
public:
    explicit GuardedController (Vst::IEditController* framework) : inner (framework) {}

    tresult PLUGIN_API setComponentState (IBStream* state) override
    {
        if (handler != nullptr)
            handler->deferRestarts (true);
        const tresult result = inner->setComponentState (state);
        if (handler != nullptr)
            handler->deferRestarts (false);
        return result;
    }

    tresult PLUGIN_API setComponentHandler (Vst::IComponentHandler* hostHandler) override
    {
        if (handler != nullptr && handler->hostHandler() == hostHandler)
            return kResultTrue;
        auto* previous = handler;
        handler = hostHandler != nullptr ? new DeferringHandler (hostHandler) : nullptr;
        const tresult result = inner->setComponentHandler (handler);
        if (previous != nullptr)
            previous->release();
        return result;
    }

    tresult PLUGIN_API initialize (FUnknown* context) override { return inner->initialize (context); }
    tresult PLUGIN_API terminate() override { return inner->terminate(); }
    tresult PLUGIN_API setState (IBStream* state) override { return inner->setState (state); }
    tresult PLUGIN_API getState (IBStream* state) override { return inner->getState (state); }
    int32 PLUGIN_API getParameterCount() override { return inner->getParameterCount(); }
    tresult PLUGIN_API getParameterInfo (int32 index, Vst::ParameterInfo& info) override
    {
        return inner->getParameterInfo (index, info);
    }
    tresult PLUGIN_API getParamStringByValue (Vst::ParamID id, Vst::ParamValue v, Vst::String128 text) override
    {
        return inner->getParamStringByValue (id, v, text);
    }
    tresult PLUGIN_API getParamValueByString (Vst::ParamID id, Vst::TChar* text, Vst::ParamValue& v) override
    {
        return inner->getParamValueByString (id, text, v);
    }
    Vst::ParamValue PLUGIN_API normalizedParamToPlain (Vst::ParamID id, Vst::ParamValue v) override
    {
        return inner->normalizedParamToPlain (id, v);
    }
    Vst::ParamValue PLUGIN_API plainParamToNormalized (Vst::ParamID id, Vst::ParamValue v) override
    {
        return inner->plainParamToNormalized (id, v);
    }
    Vst::ParamValue PLUGIN_API getParamNormalized (Vst::ParamID id) override { return inner->getParamNormalized (id); }
    tresult PLUGIN_API setParamNormalized (Vst::ParamID id, Vst::ParamValue v) override
    {
        return inner->setParamNormalized (id, v);
    }
    IPlugView* PLUGIN_API createView (FIDString name) override { return inner->createView (name); }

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

    Vst::IEditController* inner;
    DeferringHandler* handler = nullptr;
};

/** The framework's factory, handing out guarded edit controllers. */
class GuardedFactory final : public IPluginFactory3, private RefCounted
{
public:
    explicit GuardedFactory (IPluginFactory* framework) : inner (framework)
    {
        inner->queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&inner3));
    }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString wanted, void** obj) override
    {
        const tresult result = inner->createInstance (cid, wanted, obj);
        if (result != kResultOk || ! isController (cid))
            return result;
        Vst::IEditController* controller = nullptr;
        auto* created = static_cast<FUnknown*> (*obj);
        if (created->queryInterface (Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != kResultOk)
            return result;
        created->release();
        auto* guarded = new GuardedController (controller);
        const tresult asked = guarded->queryInterface (wanted, obj);
        guarded->release();
        return asked;
    }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return inner->getFactoryInfo (info); }
    int32 PLUGIN_API countClasses() override { return inner->countClasses(); }
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override { return inner->getClassInfo (index, info); }
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        return inner3 != nullptr ? inner3->getClassInfo2 (index, info) : kNotImplemented;
    }
    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        return inner3 != nullptr ? inner3->getClassInfoUnicode (index, info) : kNotImplemented;
    }
    tresult PLUGIN_API setHostContext (FUnknown* context) override
    {
        return inner3 != nullptr ? inner3->setHostContext (context) : kNotImplemented;
    }

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (is<FUnknown> (wanted) || is<IPluginFactory> (wanted) || is<IPluginFactory2> (wanted) || is<IPluginFactory3> (wanted))
        {
            addRef();
            *obj = static_cast<IPluginFactory3*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return addReference(); }
    uint32 PLUGIN_API release() override { return releaseReference(); }

private:
    ~GuardedFactory() override
    {
        if (inner3 != nullptr)
            inner3->release();
        inner->release();
    }

    bool isController (FIDString cid)
    {
        for (int32 i = 0; i < inner->countClasses(); ++i)
        {
            PClassInfo info{};
            if (inner->getClassInfo (i, &info) == kResultOk && std::memcmp (info.cid, cid, sizeof (TUID)) == 0)
                return std::strcmp (info.category, kVstComponentControllerClass) == 0;
        }
        return false;
    }

    IPluginFactory* inner;
    IPluginFactory3* inner3 = nullptr;
};
} // namespace

extern "C" __attribute__ ((visibility ("default"))) IPluginFactory* PLUGIN_API GetPluginFactory()
{
    // One factory for the library's life, as hosts expect; each call hands out a reference.
    static auto* factory = new GuardedFactory (juceGetPluginFactory());
    factory->addRef();
    return factory;
}
