// The plug-ins' VST3 entry point. It serves the framework's factory, with a border post in
// front of each audio component and edit controller it makes (GuardedComponent.h,
// GuardedController.cpp), so that what a host hands over is checked before the framework's
// wrapper sees it and no exception reaches the host.

#include "ComObject.h"
#include "GuardedComponent.h"
#include "GuardedController.h"

#include "border/core/Guarded.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <cstring>

extern "C" Steinberg::IPluginFactory* PLUGIN_API juceGetPluginFactory();

namespace
{
using namespace Steinberg;
using namespace vst3;
using border::guarded;

/** The framework's factory, handing out guarded components and controllers. */
class GuardedFactory final : public IPluginFactory3, private RefCounted
{
public:
    explicit GuardedFactory (IPluginFactory* framework) : inner (framework)
    {
        inner->queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&inner3));
    }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString wanted, void** obj) override
    {
        if (cid == nullptr || wanted == nullptr || obj == nullptr)
            return kInvalidArgument;
        return guarded (kInternalError, [&] { return create (cid, wanted, obj); });
    }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override
    {
        return guarded (kInternalError, [&] { return inner->getFactoryInfo (info); });
    }
    int32 PLUGIN_API countClasses() override { return guarded (0, [&] { return inner->countClasses(); }); }
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        return guarded (kInternalError, [&] { return inner->getClassInfo (index, info); });
    }
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        return inner3 == nullptr ? kNotImplemented
                                 : guarded (kInternalError, [&] { return inner3->getClassInfo2 (index, info); });
    }
    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        return inner3 == nullptr ? kNotImplemented
                                 : guarded (kInternalError, [&] { return inner3->getClassInfoUnicode (index, info); });
    }
    tresult PLUGIN_API setHostContext (FUnknown* context) override
    {
        return inner3 == nullptr ? kNotImplemented
                                 : guarded (kInternalError, [&] { return inner3->setHostContext (context); });
    }

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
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

    tresult create (FIDString cid, FIDString wanted, void** obj)
    {
        const tresult result = inner->createInstance (cid, wanted, obj);
        const char* category = categoryOf (cid);
        if (result != kResultOk || category == nullptr)
            return result;
        auto* created = static_cast<FUnknown*> (*obj);
        FUnknown* guardedObject = nullptr;
        if (std::strcmp (category, kVstComponentControllerClass) == 0)
        {
            if (auto* controller = queried<Vst::IEditController> (created))
                guardedObject = guardController (controller, frameworkAddress (created, cid));
        }
        else if (std::strcmp (category, kVstAudioEffectClass) == 0)
        {
            if (auto* component = queried<Vst::IComponent> (created))
                guardedObject = static_cast<Vst::IComponent*> (new GuardedComponent (component));
        }
        if (guardedObject == nullptr)
            return result;
        created->release();
        const tresult asked = guardedObject->queryInterface (wanted, obj);
        guardedObject->release();
        return asked;
    }

    /** The framework's controller answers to its class id with its own object, whose address
        is the one it tells its component. */
    static const void* frameworkAddress (FUnknown* controller, FIDString cid)
    {
        void* own = nullptr;
        if (controller->queryInterface (cid, &own) != kResultOk || own == nullptr)
            return nullptr;
        controller->release(); // the same object: the reference the query added
        return own;
    }

    const char* categoryOf (FIDString cid)
    {
        for (int32 i = 0; i < inner->countClasses(); ++i)
        {
            PClassInfo info{};
            if (inner->getClassInfo (i, &info) == kResultOk && std::memcmp (info.cid, cid, sizeof (TUID)) == 0)
            {
                for (const char* known : { kVstComponentControllerClass, kVstAudioEffectClass })
                    if (std::strcmp (info.category, known) == 0)
                        return known;
                return nullptr;
            }
        }
        return nullptr;
    }

    IPluginFactory* inner;
    IPluginFactory3* inner3 = nullptr;
};
} // namespace

extern "C" __attribute__ ((visibility ("default"))) IPluginFactory* PLUGIN_API GetPluginFactory()
{
    // One factory for the library's life, as hosts expect; each call hands out a reference.
    static auto* factory = guarded (static_cast<GuardedFactory*> (nullptr),
                                    []
                                    {
                                        IPluginFactory* framework = juceGetPluginFactory();
                                        return framework != nullptr ? new GuardedFactory (framework) : nullptr;
                                    });
    if (factory != nullptr)
        factory->addRef();
    return factory;
}
