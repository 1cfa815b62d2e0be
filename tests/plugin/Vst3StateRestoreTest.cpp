// Drives the built VST3 libraries through the plain VST3 interfaces, as a host does, with a
// component handler that notes when the plug-in calls back into it. A host may hold its
// processing lock while it restores state and take the same lock to serve a restart request,
// so no restart may arrive while the host's setComponentState call is running.
#include "support/TestHelpers.h"
#include "support/Vst3Host.h"

#include <pluginterfaces/vst/ivsthostapplication.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace Steinberg;
using testsupport::MemoryStream;
using testsupport::Vst3Plugin;

namespace
{
/** Records each restart request and whether it came from inside the host's state call: on the
    host's thread while the call runs. (A restart the plug-in's own message thread serves
    meanwhile, asked for before the call, is not inside it: the host's lock only delays it.) */
struct RecordingHandler final : Vst::IComponentHandler
{
    std::atomic<bool> insideStateCall{ false };
    const std::thread::id hostThread = std::this_thread::get_id();
    std::mutex lock;
    std::vector<int32> during, after;

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        const std::lock_guard<std::mutex> hold (lock);
        (insideStateCall && std::this_thread::get_id() == hostThread ? during : after).push_back (flags);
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

/** A host application that names itself. */
struct NamedHost final : Vst::IHostApplication
{
    explicit NamedHost (std::u16string hostName) : name (std::move (hostName)) {}
    tresult PLUGIN_API getName (Vst::String128 text) override
    {
        std::fill (text, text + 128, char16_t{ 0 });
        std::copy (name.begin(), name.end(), text);
        return kResultOk;
    }
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kResultFalse;
    }
    QF_STACK_OBJECT (Vst::IHostApplication)
    std::u16string name;
};

} // namespace

TEST (Vst3StateRestore, RestartRequestsReachTheHostOnlyAfterItsStateCallReturns)
{
    for (const char* binary : { QF8526_VST3_BINARY, QFSEND_VST3_BINARY })
    {
        SCOPED_TRACE (binary);
        Vst3Plugin plugin (binary);
        ASSERT_TRUE (plugin.loaded());
        auto* component = &plugin.getComponent();
        auto* controller = &plugin.getController();

        RecordingHandler handler;
        ASSERT_EQ (controller->setComponentHandler (&handler), kResultTrue);

        MemoryStream state;
        ASSERT_EQ (component->getState (&state), kResultOk);
        state.position = 0;
        ASSERT_EQ (component->setState (&state), kResultOk);
        state.position = 0;
        handler.insideStateCall = true;
        // The controller took every value (a host may read the values back only after it says so).
        EXPECT_EQ (controller->setComponentState (&state), kResultOk);
        handler.insideStateCall = false;
        EXPECT_TRUE (handler.during.empty());

        controller->setComponentHandler (nullptr);
    }
}

// A restored key source changes the latency inside the component's setState: the processor
// reports it there (an LV2 host reads it on its next run), and the VST3 controller passes the
// restart on to the host only after the call has returned.
TEST (Vst3StateRestore, ARestoredKeySourcesLatencyReachesTheHostAfterTheComponentsStateCall)
{
    Vst3Plugin plugin (QF8526_VST3_BINARY);
    ASSERT_TRUE (plugin.loaded());
    RecordingHandler handler;
    ASSERT_EQ (plugin.getController().setComponentHandler (&handler), kResultTrue);
    ASSERT_EQ (plugin.start (48000.0, 512), kResultOk);
    EXPECT_EQ (plugin.getProcessor().getLatencySamples(), 49u);

    const auto blob =
        testsupport::stateBlob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QF8526 keySource=\"NOBODY\"/>");
    const auto* bytes = static_cast<const char*> (blob.getData());
    MemoryStream state (std::vector<char> (bytes, bytes + blob.getSize()));
    handler.insideStateCall = true;
    EXPECT_EQ (plugin.getComponent().setState (&state), kResultOk);
    handler.insideStateCall = false;
    EXPECT_TRUE (handler.during.empty()) << "a restart while the host's state call ran";
    EXPECT_EQ (plugin.getProcessor().getLatencySamples(), 49u + 512u)
        << "the oversampling's 49 samples and one host block";

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (! handler.restartedAfter (Vst::kLatencyChanged) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    EXPECT_TRUE (handler.restartedAfter (Vst::kLatencyChanged)) << "the host never heard of the new latency";
    plugin.getController().setComponentHandler (nullptr);
}

// A host may take a parameter refresh that comes after its own restore for the user's edit
// (Ardour 7.3 read a recalled preset as changed): no host gets one, whatever it calls itself. The
// values are the host's at once instead: right after setComponentState the controller holds the
// component's. Every host hears of the latency.
TEST (Vst3StateRestore, NoHostGetsALateParameterRefreshTheValuesComeWithTheRestore)
{
    for (const std::u16string hostName : { u"Ardour", u"Some Host" })
    {
        NamedHost host (hostName);
        SCOPED_TRACE (std::string (hostName.begin(), hostName.end()));
        Vst3Plugin plugin (QF8526_VST3_BINARY, "GetPluginFactory", &host);
        ASSERT_TRUE (plugin.loaded());
        RecordingHandler handler;
        ASSERT_EQ (plugin.getController().setComponentHandler (&handler), kResultTrue);
        ASSERT_EQ (plugin.start (48000.0, 512), kResultOk);
        const auto waitFor = [&] (int32 flag)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
            while (! handler.restartedAfter (flag) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            return handler.restartedAfter (flag);
        };
        ASSERT_TRUE (waitFor (Vst::kLatencyChanged)) << "the latency of starting never reached the host";
        {
            const std::lock_guard<std::mutex> hold (handler.lock);
            handler.after.clear();
        }

        // A save, the first parameter moved since, and the save restored as hosts restore: the
        // component's state, then the controller's.
        MemoryStream savedState;
        ASSERT_EQ (plugin.getComponent().getState (&savedState), kResultOk);
        Vst::ParameterInfo first{};
        ASSERT_EQ (plugin.getController().getParameterInfo (0, first), kResultOk);
        const double saved = plugin.getController().getParamNormalized (first.id);
        plugin.getController().setParamNormalized (first.id, saved < 0.5 ? 0.9 : 0.1);
        savedState.position = 0;
        ASSERT_EQ (plugin.getComponent().setState (&savedState), kResultOk);
        savedState.position = 0;
        EXPECT_EQ (plugin.getController().setComponentState (&savedState), kResultOk);
        EXPECT_DOUBLE_EQ (plugin.getController().getParamNormalized (first.id), saved) << "not the restored value at once";
        const auto blob =
            testsupport::stateBlob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QF8526 keySource=\"NOBODY\"/>");
        const auto* bytes = static_cast<const char*> (blob.getData());
        MemoryStream keyed (std::vector<char> (bytes, bytes + blob.getSize()));
        EXPECT_EQ (plugin.getComponent().setState (&keyed), kResultOk);

        ASSERT_TRUE (waitFor (Vst::kLatencyChanged)) << "the keyed latency never reached the host";
        EXPECT_FALSE (handler.restartedAfter (Vst::kParamValuesChanged)) << "a late parameter refresh";
        plugin.getController().setComponentHandler (nullptr);
    }
}
