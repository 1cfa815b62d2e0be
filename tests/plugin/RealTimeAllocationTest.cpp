// The built plug-ins' audio paths through their own entry points, once running: an LV2 run with
// its control ports moving (and the notify port written) allocates nothing, takes no lock that
// may wait and writes to no file or socket, and neither does a VST3 process call, however the
// host runs it. The count sees operator new and the C allocator, in the
// plug-in libraries too.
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

TEST (RealTimeAllocation, AnLv2RunWithItsControlsMovingAllocatesLocksAndWritesNothing)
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
        EXPECT_EQ (allocations.lockCount(), 0) << "locks that may wait";
        EXPECT_EQ (allocations.writeCount(), 0) << "writes to a file or socket";
    }
}

namespace
{
/** How a host runs the plug-in in a case of the allocation test. */
struct HostRun
{
    const char* what;
    int32 length;      // frames a call
    bool sideChain;    // the host connects the side-chain bus (QF.8526)
    bool bypassed;     // the host's bypass switch is on
    bool outputOff;    // the host switched the output bus off
};

/** What the plug-in's calls did on the audio thread. */
struct Counts
{
    int allocations = -1, locks = -1, writes = -1;
};

/** Allocations, locks and writes over ten rounds of eight process calls through the library's
    exported entry point, every parameter moving in every call and the meters reported; the
    host's buffers are made before counting. */
Counts vst3Counts (const char* binary, const HostRun& run)
{
    testsupport::Vst3Plugin plugin (binary);
    if (! plugin.loaded())
        return {};
    if (isSender (binary))
    {
        const auto own = ownSenderState();
        const auto* bytes = static_cast<const char*> (own.getData());
        plugin.restore ({ bytes, bytes + own.getSize() });
    }
    plugin.start (48000.0, 512);
    auto& component = plugin.getComponent();
    if (! run.sideChain || run.outputOff)
    {
        plugin.getProcessor().setProcessing (false);
        component.setActive (false);
        if (! run.sideChain && component.getBusCount (Vst::kAudio, Vst::kInput) > 1)
            component.activateBus (Vst::kAudio, Vst::kInput, 1, false);
        if (run.outputOff)
            component.activateBus (Vst::kAudio, Vst::kOutput, 0, false);
        component.setActive (true);
        plugin.getProcessor().setProcessing (true);
    }
    std::vector<std::vector<std::vector<float>>> audio[2];
    std::vector<std::vector<float*>> pointers[2];
    std::vector<Vst::AudioBusBuffers> buses[2];
    for (int direction = 0; direction < 2; ++direction)
    {
        const auto dir = direction == 0 ? Vst::kInput : Vst::kOutput;
        const int32 count = component.getBusCount (Vst::kAudio, dir);
        for (int32 b = 0; b < (direction == 0 && ! run.sideChain ? 1 : count); ++b)
        {
            Vst::BusInfo info{};
            component.getBusInfo (Vst::kAudio, dir, b, info);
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
    std::vector<Vst::ParameterInfo> writable;
    for (int32 i = 0; i < plugin.getController().getParameterCount(); ++i)
    {
        Vst::ParameterInfo info{};
        plugin.getController().getParameterInfo (i, info);
        if ((info.flags & Vst::ParameterInfo::kIsReadOnly) == 0)
        {
            changes.add (info.id, info.defaultNormalizedValue);
            writable.push_back (info);
        }
    }
    testsupport::ParameterChanges reported;
    Vst::ProcessContext context{};
    context.state = Vst::ProcessContext::kPlaying;
    context.sampleRate = 48000.0;
    Vst::ProcessData data;
    data.numSamples = run.length;
    data.numInputs = static_cast<int32> (buses[0].size());
    data.numOutputs = static_cast<int32> (buses[1].size());
    data.inputs = buses[0].data();
    data.outputs = buses[1].data();
    data.inputParameterChanges = &changes;
    data.outputParameterChanges = &reported;
    data.processContext = &context;
    plugin.getProcessor().process (data);

    testsupport::ScopedAllocationCount allocations;
    for (int round = 0; round < 10; ++round)
        for (int call = 0; call < 8; ++call)
        {
            // Every parameter moves a little within its range; the bypass keeps the case's.
            for (size_t p = 0; p < writable.size(); ++p)
                changes.queues[p].value = (writable[p].flags & Vst::ParameterInfo::kIsBypass) != 0
                    ? (run.bypassed ? 1.0 : 0.0)
                    : 0.1 * ((round + call + static_cast<int> (p)) % 9);
            reported.clear();
            context.projectTimeSamples += run.length;
            if (plugin.getProcessor().process (data) != kResultOk)
                return {};
        }
    return { allocations.count(), allocations.lockCount(), allocations.writeCount() };
}
} // namespace

// A process call through the VST3 entry point allocates nothing, takes no lock that may wait and
// writes nothing (a system call the framework's message queue makes), for either product and
// however the host runs it: blocks as announced and longer ones run in pieces, every parameter changing
// in every call, the side-chain connected or not, bypassed, an output the host switched off.
TEST (RealTimeAllocation, AVst3ProcessCallAllocatesLocksAndWritesNothing)
{
    const HostRun runs[]{
        { "512-frame calls", 512, true, false, false },    { "4096-frame calls, run in pieces", 4096, true, false, false },
        { "no side-chain", 512, false, false, false },     { "bypassed", 512, true, true, false },
        { "the output switched off", 512, true, false, true },
    };
    for (const char* binary : { QF8526_VST3_BINARY, QFSEND_VST3_BINARY })
        for (const auto& run : runs)
        {
            SCOPED_TRACE (std::string (binary) + ", " + run.what);
            const auto counts = vst3Counts (binary, run);
            EXPECT_EQ (counts.allocations, 0);
            EXPECT_EQ (counts.locks, 0) << "locks that may wait";
            EXPECT_EQ (counts.writes, 0) << "writes to a file or socket";
        }
}
