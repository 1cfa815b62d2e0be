// The built plug-ins' audio paths through their own entry points, once running: an LV2 run with
// its control ports moving (and the notify port written) allocates nothing; the VST3 entry point
// adds no allocation to the framework's process call, with parameter changes and a call longer
// than announced run in pieces. The count sees operator new and the C allocator, in the plug-in
// libraries too.
#include "support/AllocationCounter.h"
#include "support/Lv2Plugin.h"
#include "support/TestHelpers.h"
#include "support/Vst3Host.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <string>
#include <unistd.h>
#include <vector>

using namespace Steinberg;

namespace
{
/** A QF.SEND state naming the sender after this process, so that no real QF.8526 hears it. */
juce::MemoryBlock ownSenderState()
{
    return testsupport::stateBlob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QFSEND name=\"ALLOC"
                                   + juce::String (::getpid()) + "\" user=\"1\"/>");
}

bool isSender (const char* binary) { return std::string (binary).find ("QF.SEND") != std::string::npos; }
} // namespace

TEST (RealTimeAllocation, AnLv2RunWithItsControlsMovingAllocatesNothing)
{
    for (const char* binary : { QF8526_LV2_BINARY, QFSEND_LV2_BINARY })
    {
        SCOPED_TRACE (binary);
        testsupport::Lv2Plugin plugin (binary, 48000.0, 512);
        ASSERT_NE (plugin.handle(), nullptr);
        if (isSender (binary))
        {
            ASSERT_EQ (plugin.restoreBlob (ownSenderState()), LV2_STATE_SUCCESS);
        }
        std::vector<int> controls;
        for (const auto& port : plugin.ports())
            if (port.control && port.input)
                controls.push_back (port.index);
        constexpr uint32_t kRun = 2048; // four of the announced blocks a run
        plugin.run (kRun);
        plugin.run (kRun);
        testsupport::ScopedAllocationCount allocations;
        for (int n = 0; n < 20; ++n)
        {
            for (const int index : controls) // every control moves a little within its range
            {
                const auto& port = plugin.ports()[static_cast<size_t> (index)];
                plugin.control (index) = port.minimum + (port.maximum - port.minimum) * static_cast<float> ((n % 5) + 1) / 7.0f;
            }
            plugin.run (kRun);
        }
        EXPECT_EQ (allocations.count(), 0);
    }
}

namespace
{
/** Allocations over ten rounds of process calls of the given lengths, with a parameter change in
    each, through the library's given entry point; the host's buffers are made before counting. */
int vst3Allocations (const char* binary, const char* entryPoint, int32 length, int callsPerRound)
{
    testsupport::Vst3Plugin plugin (binary, entryPoint);
    if (! plugin.loaded())
        return -1;
    if (isSender (binary))
    {
        const auto own = ownSenderState();
        const auto* bytes = static_cast<const char*> (own.getData());
        plugin.restore ({ bytes, bytes + own.getSize() });
    }
    plugin.start (48000.0, 512);
    std::vector<std::vector<std::vector<float>>> audio[2];
    std::vector<std::vector<float*>> pointers[2];
    std::vector<Vst::AudioBusBuffers> buses[2];
    for (int direction = 0; direction < 2; ++direction)
    {
        const auto dir = direction == 0 ? Vst::kInput : Vst::kOutput;
        for (int32 b = 0; b < plugin.getComponent().getBusCount (Vst::kAudio, dir); ++b)
        {
            Vst::BusInfo info{};
            plugin.getComponent().getBusInfo (Vst::kAudio, dir, b, info);
            audio[direction].emplace_back (static_cast<size_t> (info.channelCount), std::vector<float> (8192, 0.25f));
        }
        for (auto& bus : audio[direction])
        {
            pointers[direction].emplace_back();
            for (auto& channel : bus)
                pointers[direction].back().push_back (channel.data());
        }
        for (auto& channels : pointers[direction])
        {
            Vst::AudioBusBuffers bus{};
            bus.numChannels = static_cast<int32> (channels.size());
            bus.channelBuffers32 = channels.data();
            buses[direction].push_back (bus);
        }
    }
    testsupport::ParameterChanges changes;
    Vst::ParameterInfo first{};
    plugin.getController().getParameterInfo (0, first);
    changes.add (first.id, 0.3);
    Vst::ProcessContext context{};
    context.state = Vst::ProcessContext::kPlaying;
    context.sampleRate = 48000.0;
    Vst::ProcessData data;
    data.numSamples = length;
    data.numInputs = static_cast<int32> (buses[0].size());
    data.numOutputs = static_cast<int32> (buses[1].size());
    data.inputs = buses[0].data();
    data.outputs = buses[1].data();
    data.inputParameterChanges = &changes;
    data.processContext = &context;
    plugin.getProcessor().process (data);

    testsupport::ScopedAllocationCount allocations;
    for (int round = 0; round < 10; ++round)
        for (int call = 0; call < callsPerRound; ++call)
        {
            changes.queues[0].value = 0.1 * (round % 7);
            context.projectTimeSamples += length;
            plugin.getProcessor().process (data);
        }
    return allocations.count();
}
} // namespace

// The framework's own VST3 wrapper allocates in every process call (it copies its bus channel
// mappings), which our entry point cannot change; what our entry point does in front of it (the
// checked parameter changes, a block longer than announced run in pieces) adds nothing: a 4096-frame
// call through it allocates exactly what eight 512-frame calls straight to the framework do.
TEST (RealTimeAllocation, TheVst3EntryPointAddsNoAllocationToTheFrameworksProcessCall)
{
    for (const char* binary : { QF8526_VST3_BINARY, QFSEND_VST3_BINARY })
    {
        SCOPED_TRACE (binary);
        const int framework = vst3Allocations (binary, "juceGetPluginFactory", 512, 8);
        const int ours = vst3Allocations (binary, "GetPluginFactory", 8 * 512, 1);
        ASSERT_GE (framework, 0);
        EXPECT_EQ (ours, framework) << "the framework alone: " << framework / 80 << " a call";
    }
}
