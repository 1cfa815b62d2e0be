// Drives the built VST3 libraries through the plain VST3 interfaces, as a host does, with a
// component handler that notes when the plug-in calls back into it. A host may hold its
// processing lock while it restores state and take the same lock to serve a restart request,
// so no restart may arrive while the host's setComponentState call is running.
#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace Steinberg;

// The interfaces have no virtual destructors: COM objects end through release(), never
// through delete on an interface pointer.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace
{
/** Objects the test owns on its stack: references are not counted. */
#define QF_STACK_OBJECT(Interface)                                                                          \
    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override                              \
    {                                                                                                       \
        if (FUnknownPrivate::iidEqual (wanted, FUnknown::iid) || FUnknownPrivate::iidEqual (wanted, Interface::iid)) \
        {                                                                                                   \
            *obj = this;                                                                                    \
            return kResultOk;                                                                               \
        }                                                                                                   \
        *obj = nullptr;                                                                                     \
        return kNoInterface;                                                                                \
    }                                                                                                       \
    uint32 PLUGIN_API addRef() override { return 1; }                                                       \
    uint32 PLUGIN_API release() override { return 1; }

struct MemoryStream final : IBStream
{
    std::vector<char> bytes;
    int64 position = 0;

    tresult PLUGIN_API read (void* buffer, int32 count, int32* done) override
    {
        const auto n = static_cast<int32> (std::min<int64> (count, static_cast<int64> (bytes.size()) - position));
        std::memcpy (buffer, bytes.data() + position, static_cast<size_t> (n));
        position += n;
        if (done != nullptr)
            *done = n;
        return kResultOk;
    }
    tresult PLUGIN_API write (void* buffer, int32 count, int32* done) override
    {
        bytes.resize (static_cast<size_t> (std::max<int64> (static_cast<int64> (bytes.size()), position + count)));
        std::memcpy (bytes.data() + position, buffer, static_cast<size_t> (count));
        position += count;
        if (done != nullptr)
            *done = count;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        position = mode == kIBSeekSet ? pos : mode == kIBSeekCur ? position + pos : static_cast<int64> (bytes.size()) + pos;
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = position;
        return kResultOk;
    }
    QF_STACK_OBJECT (IBStream)
};

/** Records each restart request and whether the host was inside its state call at the time. */
struct RecordingHandler final : Vst::IComponentHandler
{
    std::atomic<bool> insideStateCall{ false };
    std::mutex lock;
    std::vector<int32> during, after;

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        const std::lock_guard<std::mutex> hold (lock);
        (insideStateCall ? during : after).push_back (flags);
        return kResultOk;
    }
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    QF_STACK_OBJECT (Vst::IComponentHandler)

    bool restartedAfter (int32 flag)
    {
        const std::lock_guard<std::mutex> hold (lock);
        for (const int32 f : after)
            if ((f & flag) != 0)
                return true;
        return false;
    }
};

template <typename Interface> Interface* create (IPluginFactory& factory, const char* category)
{
    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        PClassInfo info{};
        if (factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, category) == 0)
        {
            void* obj = nullptr;
            if (factory.createInstance (info.cid, Interface::iid, &obj) == kResultOk)
                return static_cast<Interface*> (obj);
        }
    }
    return nullptr;
}
} // namespace

TEST (Vst3StateRestore, RestartRequestsReachTheHostOnlyAfterItsStateCallReturns)
{
    struct Case
    {
        const char* binary;
        const char* entryPoint;
        bool restartsInside;
    };
    // The framework's own entry point, still in the library under another name, shows the
    // request the exported one holds back.
    const Case cases[]{ { QF8526_VST3_BINARY, "GetPluginFactory", false },
                        { QFSEND_VST3_BINARY, "GetPluginFactory", false },
                        { QF8526_VST3_BINARY, "juceGetPluginFactory", true } };
    for (const auto& [binary, entryPoint, restartsInside] : cases)
    {
        SCOPED_TRACE (std::string (binary) + " " + entryPoint);
        juce::DynamicLibrary library;
        ASSERT_TRUE (library.open (binary));
        using Entry = IPluginFactory* (PLUGIN_API*) ();
        auto* entry = reinterpret_cast<Entry> (library.getFunction (entryPoint));
        ASSERT_NE (entry, nullptr);
        IPluginFactory* factory = entry();
        ASSERT_NE (factory, nullptr);

        auto* component = create<Vst::IComponent> (*factory, kVstAudioEffectClass);
        auto* controller = create<Vst::IEditController> (*factory, kVstComponentControllerClass);
        ASSERT_NE (component, nullptr);
        ASSERT_NE (controller, nullptr);
        ASSERT_EQ (component->initialize (nullptr), kResultOk);
        ASSERT_EQ (controller->initialize (nullptr), kResultOk);
        Vst::IConnectionPoint *componentPoint = nullptr, *controllerPoint = nullptr;
        component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentPoint));
        controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerPoint));
        ASSERT_NE (componentPoint, nullptr);
        ASSERT_NE (controllerPoint, nullptr);
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);

        RecordingHandler handler;
        ASSERT_EQ (controller->setComponentHandler (&handler), kResultTrue);

        MemoryStream state;
        ASSERT_EQ (component->getState (&state), kResultOk);
        state.position = 0;
        ASSERT_EQ (component->setState (&state), kResultOk);
        state.position = 0;
        handler.insideStateCall = true;
        const tresult restored = controller->setComponentState (&state);
        EXPECT_TRUE (restored == kResultOk || restored == kNotImplemented);
        handler.insideStateCall = false;
        EXPECT_EQ (! handler.during.empty(), restartsInside);
        if (! restartsInside)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
            while (! handler.restartedAfter (Vst::kParamValuesChanged) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            EXPECT_TRUE (handler.restartedAfter (Vst::kParamValuesChanged)) << "the parameter refresh never came";
        }

        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
        componentPoint->release();
        controllerPoint->release();
        controller->setComponentHandler (nullptr);
        controller->terminate();
        component->terminate();
        controller->release();
        component->release();
        factory->release();
    }
}
