// QF.8526's meters in a VST3 host, through the plain VST3 interfaces: read-only parameters whose
// values each process call reports to the host and the controller reads back, moving with the
// audio, and never an edit of the user's: no edit, gesture or "modified" reaches the host.
#include "support/TestHelpers.h"
#include "support/Vst3Host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>

using namespace Steinberg;
using testsupport::Vst3Plugin;

namespace
{
/** Counts every call a host would take for the user's doing. */
struct EditCounter final : Vst::IComponentHandler, Vst::IComponentHandler2
{
    std::atomic<int> edits{ 0 }, dirty{ 0 }, latencies{ 0 };

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return ++edits, kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return ++edits, kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return ++edits, kResultOk; }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if ((flags & Vst::kLatencyChanged) != 0)
            ++latencies;
        return kResultOk;
    }
    tresult PLUGIN_API setDirty (TBool) override { return ++dirty, kResultOk; }
    tresult PLUGIN_API requestOpenEditor (FIDString) override { return kResultFalse; }
    tresult PLUGIN_API startGroupEdit() override { return kResultOk; }
    tresult PLUGIN_API finishGroupEdit() override { return kResultOk; }
    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (wanted, Vst::IComponentHandler2::iid))
            *obj = static_cast<Vst::IComponentHandler2*> (this);
        else if (FUnknownPrivate::iidEqual (wanted, FUnknown::iid)
                 || FUnknownPrivate::iidEqual (wanted, Vst::IComponentHandler::iid))
            *obj = static_cast<Vst::IComponentHandler*> (this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

std::string titleOf (const Vst::ParameterInfo& info)
{
    return juce::String (
               juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title)))
        .toStdString();
}
} // namespace

TEST (Vst3Meters, ReadOnlyParametersReportWhatTheAudioDoesAndAreNeverAnEdit)
{
    Vst3Plugin plugin (QF8526_VST3_BINARY);
    ASSERT_TRUE (plugin.loaded());
    auto& controller = plugin.getController();
    EditCounter host;
    ASSERT_EQ (controller.setComponentHandler (&host), kResultOk);

    std::map<std::string, Vst::ParameterInfo> meters;
    Vst::ParamID threshold = 0;
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info{};
        ASSERT_EQ (controller.getParameterInfo (i, info), kResultOk);
        if ((info.flags & Vst::ParameterInfo::kIsReadOnly) != 0)
        {
            EXPECT_EQ (info.flags & Vst::ParameterInfo::kCanAutomate, 0) << titleOf (info);
            meters[titleOf (info)] = info;
        }
        if (titleOf (info) == "Threshold A")
            threshold = info.id;
    }
    ASSERT_EQ (meters.size(), 9u);
    for (const char* title : { "Gain reduction A", "Gain reduction B", "Input level A", "Input level B",
                               "Output level A", "Output level B", "Gate A", "Gate B", "Key signal" })
        EXPECT_EQ (meters.count (title), 1u) << title;

    ASSERT_EQ (plugin.start (48000.0, 512), kResultOk);
    // A loud sine under the lowest threshold: strip A reduces its gain.
    plugin.signal = [] (long long frame)
    { return 0.9f * static_cast<float> (std::sin (0.05 * static_cast<double> (frame))); };
    testsupport::ParameterChanges lowest;
    lowest.add (threshold, 0.0);
    testsupport::ParameterChanges reported;
    for (int n = 0; n < 40; ++n)
        ASSERT_EQ (plugin.process (512, n == 0 ? &lowest : nullptr, false, &reported), kResultOk);

    const auto& reduction = meters["Gain reduction A"];
    const auto& input = meters["Input level A"];
    ASSERT_NE (reported.find (reduction.id), nullptr) << "the gain reduction was never reported";
    ASSERT_NE (reported.find (input.id), nullptr) << "the input level was never reported";
    // What process reported is what the controller reads, and what a host shows of it.
    const double shown = controller.getParamNormalized (reduction.id);
    EXPECT_NEAR (reported.find (reduction.id)->value, shown, 1e-3);
    Vst::String128 text{};
    ASSERT_EQ (controller.getParamStringByValue (reduction.id, shown, text), kResultOk);
    const double db =
        juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)))
            .getDoubleValue();
    EXPECT_GT (db, 10.0) << "0.9 of full scale 40 dB over the lowest threshold reduces by more than 10 dB";
    EXPECT_GT (controller.getParamNormalized (input.id), 0.5) << "-1 dBFS on a meter of -100 to +40";

    // A host passing the reported values on to the controller changes nothing, and in all this
    // the host heard of no edit and nothing that marks its project modified.
    EXPECT_EQ (controller.setParamNormalized (reduction.id, 0.0), kResultOk);
    EXPECT_NEAR (controller.getParamNormalized (reduction.id), shown, 0.05);
    // What the controller has yet to tell reaches the host in order, on its message thread: once
    // the host hears of a latency the host's restore changed, it has heard of all before it.
    const int latencies = host.latencies;
    const auto blob =
        testsupport::stateBlob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QF8526 keySource=\"NOBODY\"/>");
    testsupport::MemoryStream keyed (
        { static_cast<const char*> (blob.getData()), static_cast<const char*> (blob.getData()) + blob.getSize() });
    ASSERT_EQ (plugin.getComponent().setState (&keyed), kResultOk);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (host.latencies == latencies && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    ASSERT_GT (host.latencies, latencies) << "the host never heard of the keyed latency";
    EXPECT_EQ (host.edits, 0);
    EXPECT_EQ (host.dirty, 0);
    controller.setComponentHandler (nullptr);
}
