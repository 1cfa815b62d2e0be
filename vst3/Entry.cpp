// The plug-ins' VST3 entry point: the factory of the two classes every plug-in is, its audio
// component and its edit controller, under the identifiers saved projects name them by.

#include "ClassIds.h"
#include "ComObject.h"
#include "Component.h"
#include "Controller.h"
#include "Product.h"

#include "border/core/Guarded.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <cstring>

namespace
{
using namespace Steinberg;
using namespace vst3;
using border::guarded;

// Bounds the index in the three class-info methods and fixes the order that classInfo follows: 0
// is the component, 1 the controller. A third class would need its own branch in classInfo, which
// treats an index other than 0 as the controller, and in createInstance.
constexpr int32 kClasses = 2; // the component, then the controller

// IPluginFactory3 extends the two older factory interfaces, so one object answers hosts of
// different ages. The class-info methods and createInstance all draw on classInfo, which keeps the
// identifiers a host is told equal to those it can create.
class Factory final : public IPluginFactory3, private RefCounted
{
public:
    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override
    {
        if (info == nullptr)
            return kInvalidArgument;
        *info = PFactoryInfo (QF_COMPANY_NAME, QF_COMPANY_WEBSITE, QF_COMPANY_EMAIL, Vst::kDefaultFactoryFlags);
        return kResultOk;
    }
    int32 PLUGIN_API countClasses() override { return kClasses; }
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        if (info == nullptr || index < 0 || index >= kClasses)
            return kInvalidArgument;
        // The oldest record has room for only four of the fields, so it is cut from the full one.
        const auto full = classInfo (index);
        *info = PClassInfo (full.cid, full.cardinality, full.category, full.name);
        return kResultOk;
    }
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        if (info == nullptr || index < 0 || index >= kClasses)
            return kInvalidArgument;
        *info = classInfo (index);
        return kResultOk;
    }
    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        if (info == nullptr || index < 0 || index >= kClasses)
            return kInvalidArgument;
        *info = PClassInfoW();
        // classInfo builds 8-bit text; fromAscii widens it into this record's UTF-16 fields.
        info->fromAscii (classInfo (index));
        return kResultOk;
    }
    tresult PLUGIN_API setHostContext (FUnknown*) override { return kResultOk; } // nothing is asked of the host

    // The output pointer is cleared before anything can fail, so an unknown identifier or an
    // exception leaves the host with null, not a stale pointer.
    tresult PLUGIN_API createInstance (FIDString cid, FIDString wanted, void** obj) override
    {
        if (cid == nullptr || wanted == nullptr || obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        return guarded (kInternalError,
                        [&]
                        {
                            FUnknown* made = nullptr;
                            // A TUID is 16 raw bytes that may include zeros, so it is compared
                            // over its full size and not as a string.
                            if (std::memcmp (cid, classInfo (0).cid, sizeof (TUID)) == 0)
                                made = static_cast<Vst::IComponent*> (new Component());
                            else if (std::memcmp (cid, classInfo (1).cid, sizeof (TUID)) == 0)
                                made = static_cast<Vst::IEditController*> (new Controller());
                            else
                                return tresult{ kNoInterface };
                            // A successful query takes a reference for the host, and the release
                            // then gives up the one from creation. If the wanted interface is
                            // refused, that release is the last and destroys the new object.
                            const tresult asked = made->queryInterface (wanted, obj);
                            made->release();
                            return asked;
                        });
    }

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        if (is<FUnknown> (wanted) || is<IPluginFactory> (wanted) || is<IPluginFactory2> (wanted)
            || is<IPluginFactory3> (wanted))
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
    // Does not check the index itself: callers pass 0 or 1, or have compared it with kClasses
    // first.
    static PClassInfo2 classInfo (int32 index)
    {
        TUID cid{};
        // The two identifiers differ only in the word passed here; a change to any of these inputs
        // would stop saved projects from finding the class.
        classId (cid, index == 0 ? kComponentWord : kControllerWord, QF_MANUFACTURER_CODE, product().pluginCode);
        return PClassInfo2 (cid, PClassInfo::kManyInstances,
                            index == 0 ? kVstAudioEffectClass : kVstComponentControllerClass, product().name, 0,
                            product().subCategories, QF_COMPANY_NAME, QF_VERSION, kVstVersionString);
    }
};
} // namespace

#define QF_EXPORT extern "C" __attribute__ ((visibility ("default")))

// The static pointer keeps the reference from creation, so hosts releasing theirs never destroy
// the factory. If creation fails, the pointer stays null and later calls return null as well.
QF_EXPORT IPluginFactory* PLUGIN_API GetPluginFactory()
{
    // One factory for the library's life, as hosts expect; each call hands out a reference.
    static auto* factory = guarded (static_cast<Factory*> (nullptr), [] { return new Factory(); });
    if (factory != nullptr)
        factory->addRef();
    return factory;
}

// Hosts on Linux call these when they load and unload the library; nothing is set up or kept
// beyond what each instance holds.
QF_EXPORT bool ModuleEntry (void*) { return true; }
QF_EXPORT bool ModuleExit() { return true; }
