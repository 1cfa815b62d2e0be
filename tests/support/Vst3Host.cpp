/*
 * Loads a built VST3 library, drives its component and controller as a host would, and supplies
 * the in-memory stream and parameter queues that pass between the two sides. The constructor takes
 * the plug-in as far as connected; start then readies it and shapes the audio buffers, which each
 * process call refills and lends to the plug-in. A running frame count ties those calls into one
 * timeline. State travels through a stream on the stack, and two free functions cut and splice the
 * saved bytes by reading their trailer from the end.
 */
#include "Vst3Host.h"
#include "AllocationCounter.h"

#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <optional>

using namespace Steinberg;

namespace testsupport
{
tresult PLUGIN_API MemoryStream::read (void* buffer, int32 count, int32* done)
{
    // Clamps to what is left: with 10 bytes and position 8, a request for 4 gives 2. A position
    // past the end makes the difference negative, so the count becomes 0. The result is kResultOk
    // even then, so a short read shows only in done.
    const auto n = static_cast<int32> (
        std::max<int64> (0, std::min<int64> (count, static_cast<int64> (bytes.size()) - position)));
    if (n > 0)
        std::memcpy (buffer, bytes.data() + position, static_cast<size_t> (n));
    position += n;
    if (done != nullptr)
        *done = n;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 count, int32* done)
{
    // Grows but never shrinks, so writing inside existing data overwrites it. With 10 bytes, 3
    // written at position 4 keep the size at 10, while 4 written at position 8 make it 12.
    bytes.resize (static_cast<size_t> (std::max<int64> (static_cast<int64> (bytes.size()), position + count)));
    std::memcpy (bytes.data() + position, buffer, static_cast<size_t> (count));
    position += count;
    if (done != nullptr)
        *done = count;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    // Any mode other than set or current counts from the end: with 100 bytes, a pos of -15 lands
    // on 85.
    position = mode == kIBSeekSet ? pos : mode == kIBSeekCur ? position + pos : static_cast<int64> (bytes.size()) + pos;
    if (result != nullptr)
        *result = position;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    *pos = position;
    return kResultOk;
}

tresult PLUGIN_API ParameterChanges::Queue::getPoint (int32 index, int32& offset, Vst::ParamValue& v)
{
    // Only the latest value is stored, so after three addPoint calls indexes 0 to 2 are all valid
    // and all return the third value, at offset 0.
    if (index < 0 || index >= points)
        return kResultFalse;
    offset = 0;
    v = value;
    return kResultOk;
}

void ParameterChanges::add (Vst::ParamID id, Vst::ParamValue value)
{
    int32 index = 0;
    if (addParameterData (id, index) != nullptr)
    {
        // Set directly rather than through addPoint, which would count up: adding the same id
        // twice leaves one point with the later value. When all queues are taken, the change is
        // dropped silently.
        queues[index].value = value;
        queues[index].points = 1;
    }
}

const ParameterChanges::Queue* ParameterChanges::find (Vst::ParamID id) const
{
    for (int32 i = 0; i < used; ++i)
        if (queues[i].id == id)
            return &queues[i];
    return nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    return index >= 0 && index < used ? &queues[index] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    for (int32 i = 0; i < used; ++i)
        if (queues[i].id == id)
            return &queues[index = i];
    if (used == kRoom)
        return nullptr;
    // clear() only resets the count, so a reused slot still holds its old value and points until
    // it is overwritten here.
    queues[used] = Queue{};
    queues[used].id = id;
    index = used;
    return &queues[used++];
}

Vst3Plugin::Vst3Plugin (const char* binary, const char* entryPoint, FUnknown* hostContext)
{
    // RTLD_LOCAL keeps the library's symbols from resolving references in libraries loaded later.
    // Each early return below leaves processor null, which is how loaded() reports the failure.
    library = ::dlopen (binary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return;
    using Entry = IPluginFactory* (PLUGIN_API*) ();
    auto entry = reinterpret_cast<Entry> (::dlsym (library, entryPoint));
    factory = entry != nullptr ? entry() : nullptr;
    if (factory == nullptr)
        return;
    component = createFrom<Vst::IComponent> (*factory, kVstAudioEffectClass);
    controller = createFrom<Vst::IEditController> (*factory, kVstComponentControllerClass);
    if (component == nullptr || controller == nullptr)
        return;
    component->initialize (hostContext);
    controller->initialize (hostContext);
    component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor));
    component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentPoint));
    controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerPoint));
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
    }
}

Vst3Plugin::~Vst3Plugin()
{
    // Teardown mirrors setup: processing stops before deactivation, the two sides are disconnected
    // while both still exist, and each is terminated before its last release here.
    if (processor != nullptr)
    {
        processor->setProcessing (false);
        component->setActive (false);
        processor->release();
    }
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }
    for (auto* point : { componentPoint, controllerPoint })
        if (point != nullptr)
            point->release();
    if (controller != nullptr)
    {
        controller->terminate();
        controller->release();
    }
    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }
    if (factory != nullptr)
        factory->release();
    // The library stays loaded: the framework inside it keeps threads of its own until the process ends.
}

tresult Vst3Plugin::start (double rate, int32 maxBlock)
{
    Vst::ProcessSetup setup{ Vst::kRealtime, Vst::kSample32, maxBlock, rate };
    // VST3 allows setupProcessing only while the component is inactive, so it precedes setActive.
    // If it fails, the buses and buffers are left as they were.
    const tresult result = processor->setupProcessing (setup);
    if (result != kResultOk)
        return result;
    for (const auto direction : { Vst::kInput, Vst::kOutput })
    {
        auto& buses = direction == Vst::kInput ? inputs : outputs;
        buses.clear();
        for (int32 b = 0; b < component->getBusCount (Vst::kAudio, direction); ++b)
        {
            Vst::BusInfo info{};
            component->getBusInfo (Vst::kAudio, direction, b, info);
            component->activateBus (Vst::kAudio, direction, b, true);
            // Creates the bus with one empty vector per channel, two for a stereo bus; process
            // gives them their length.
            buses.emplace_back (static_cast<size_t> (info.channelCount));
        }
    }
    component->setActive (true);
    return processor->setProcessing (true);
}

tresult Vst3Plugin::process (int32 n, Vst::IParameterChanges* changes, bool memoryRunsOut, Vst::IParameterChanges* reported)
{
    std::vector<Vst::AudioBusBuffers> buses[2];
    std::vector<std::vector<float*>> pointers[2];
    for (int direction = 0; direction < 2; ++direction)
    {
        auto& audio = direction == 0 ? inputs : outputs;
        for (size_t b = 0; b < audio.size(); ++b)
        {
            std::vector<float*> channels;
            for (auto& channel : audio[b])
            {
                // Refilled on every call, so nothing carries over from the previous block. A
                // negative n gives empty channels.
                channel.assign (static_cast<size_t> (std::max (n, 0)), direction == 0 ? 0.0f : staleOutput);
                if (direction == 0 && b == 0)
                    for (int32 i = 0; i < n; ++i)
                        channel[static_cast<size_t> (i)] =
                            signal != nullptr ? signal (played + i)
                                              : 0.5f * static_cast<float> (std::sin (0.05 * static_cast<double> (played + i)));
                channels.push_back (channel.data());
            }
            pointers[direction].push_back (std::move (channels));
        }
        for (auto& channels : pointers[direction])
        {
            Vst::AudioBusBuffers bus{};
            bus.numChannels = static_cast<int32> (channels.size());
            // Points into the lists held in pointers, which must therefore outlive the process
            // call below.
            bus.channelBuffers32 = channels.data();
            buses[direction].push_back (bus);
        }
    }
    Vst::ProcessContext context{};
    context.state = Vst::ProcessContext::kPlaying;
    context.sampleRate = 48000.0;
    context.projectTimeSamples = played;
    Vst::ProcessData data;
    data.numSamples = n;
    data.numInputs = static_cast<int32> (buses[0].size());
    data.numOutputs = static_cast<int32> (buses[1].size());
    data.inputs = buses[0].data();
    data.outputs = buses[1].data();
    data.inputParameterChanges = changes;
    data.outputParameterChanges = reported;
    data.processContext = &context;
    std::optional<ScopedAllocationFailure> noMemory;
    // Armed only after the host's own vectors are built and disarmed straight after the call, so
    // that just the plug-in's processing runs under it.
    if (memoryRunsOut)
        noMemory.emplace();
    const tresult result = processor->process (data);
    noMemory.reset();
    played += std::max (n, 0);
    return result;
}

size_t processorPart (const std::vector<char>& saved)
{
    uint64_t privateLength = 0;
    // The length sits just before the magic, 23 bytes from the end, so saved must hold at least
    // that much. For 131 bytes it is read at offset 108; if it says 60, the processor's part is
    // 131 - 15 - 16 - 60 = 40 bytes.
    std::memcpy (&privateLength, saved.data() + saved.size() - kStateMagicBytes - kStateLengthBytes, kStateLengthBytes);
    return saved.size() - kStateMagicBytes - 2 * kStateLengthBytes - privateLength;
}

std::vector<char> withProcessorPart (const std::vector<char>& saved, const void* bytes, size_t size)
{
    std::vector<char> out (static_cast<const char*> (bytes), static_cast<const char*> (bytes) + size);
    out.insert (out.end(), saved.begin() + static_cast<std::ptrdiff_t> (processorPart (saved)), saved.end());
    return out;
}

std::vector<char> Vst3Plugin::state()
{
    MemoryStream stream;
    component->getState (&stream);
    return stream.bytes;
}

tresult Vst3Plugin::restore (const std::vector<char>& bytes)
{
    MemoryStream stream (bytes);
    const tresult result = component->setState (&stream);
    // The component's reading has moved the position, and the controller must see the same bytes
    // from the start. Only the component's result is returned.
    stream.position = 0;
    controller->setComponentState (&stream);
    return result;
}
} // namespace testsupport
