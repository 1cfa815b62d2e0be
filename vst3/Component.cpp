/*
 * Runs a JUCE audio processor as the processing half of a VST3 plug-in, translating the host's
 * buses, setup, blocks, parameter changes and saved state. The host's wishes are kept in requested
 * and hostActive, and applyLayout turns them into a processor layout. Arrangements and setup are
 * settled while inactive; setActive then sizes the work buffer and prepares the processor, and
 * process copies each block through that buffer in pieces. Setup calls wait for the mutex
 * changing, while process only tries it and answers with silence if it is taken. Connecting to a
 * peer sends it the number under which this plug-in is enrolled.
 */
#include "Component.h"

#include "ClassIds.h"
#include "Pairing.h"
#include "StateStream.h"
#include "Text.h"

#include "border/core/Guarded.h"
#include "border/core/HostInput.h"

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace vst3
{
using namespace Steinberg;
using border::guarded;

// queryInterface answers this identifier with the object's IComponent pointer, which lets pluginOf
// recognise a Component behind an arbitrary host interface.
const FUID Component::iid (0x51463853, 0x54334350, 0x4f4d504f, 0x4e454e54);

namespace
{
/** A meter's move the host is told of: a thousandth of its range (0.06 dB of gain reduction). */
constexpr double kMeterStep = 1.0e-3;

// An empty arrangement and an unsupported one both come back as a set without channels, so callers
// must test known to tell a bus without channels from a layout to refuse.
juce::AudioChannelSet channelSet (Vst::SpeakerArrangement arrangement, bool& known)
{
    known = true;
    if (arrangement == Vst::SpeakerArr::kEmpty)
        return juce::AudioChannelSet::disabled();
    if (arrangement == Vst::SpeakerArr::kMono)
        return juce::AudioChannelSet::mono();
    if (arrangement == Vst::SpeakerArr::kStereo)
        return juce::AudioChannelSet::stereo();
    known = false; // no other layout is one the processors run
    return {};
}

// The way back from channelSet. Whatever is neither mono nor stereo, a disabled set included,
// reads as empty, so getBusArrangement swaps a disabled set for the bus's last enabled layout
// first.
Vst::SpeakerArrangement arrangementOf (const juce::AudioChannelSet& set)
{
    if (set == juce::AudioChannelSet::mono())
        return Vst::SpeakerArr::kMono;
    if (set == juce::AudioChannelSet::stereo())
        return Vst::SpeakerArr::kStereo;
    return Vst::SpeakerArr::kEmpty;
}

// First index of hostActive, numBuses and busChannels: 0 for inputs, 1 for outputs. The loops over
// d follow the same order.
int direction (Vst::BusDirection dir) { return dir == Vst::kInput ? 0 : 1; }

// Returns a reference into layout, so the constructor can append to the array it gets.
juce::Array<juce::AudioChannelSet>& buses (juce::AudioProcessor::BusesLayout& layout, bool input)
{
    return input ? layout.inputBuses : layout.outputBuses;
}

/** The host's channel k of bus b, or null. */
float* hostChannel (const Vst::AudioBusBuffers* buses, int32 count, int b, int k) noexcept
{
    // The host may pass fewer buses or channels than the processor has. The pointer returned can
    // itself be null, so the caller tests the result in either case.
    if (b >= count || k >= buses[b].numChannels)
        return nullptr;
    return buses[b].channelBuffers32[k];
}
} // namespace

Component::Component() : plugin (std::make_shared<Plugin>()), number (enrol (plugin))
{
    // writeMeters uses a meter's index for its entry in lastMeters, so the product's meter count
    // must stay within the fixed limit.
    jassert (product().meters.size() <= static_cast<size_t> (kMaxMeters));
    auto& p = processor();
    for (const bool input : { true, false })
        for (int b = 0; b < std::min (p.getBusCount (input), kMaxBuses); ++b)
        {
            // The last enabled layout gives a bus that is off by default its real channel set in
            // requested. Whether it runs is kept apart in hostActive, so switching it on later
            // needs no new arrangement.
            auto* bus = p.getBus (input, b);
            buses (requested, input).add (bus->getLastEnabledLayout());
            hostActive[input ? 0 : 1][b] = bus->isEnabledByDefault();
        }
    applyLayout();
    // During processBlock the processor asks this object for the transport, which getPosition
    // answers from the context stored by process.
    p.setPlayHead (this);
}

Component::~Component()
{
    // The number is withdrawn first, so it stops leading to a component that is going away. The
    // plug-in is shared and can outlive this object through a pointer from pluginOf, hence the
    // play head is cleared as well: it would otherwise point at a destroyed component.
    withdraw (number);
    processor().setPlayHead (nullptr);
    if (active)
        guarded ([this] { processor().releaseResources(); });
}

// Deactivating an inactive component succeeds, so the host may terminate with or without a
// preceding setActive (false). Only a failing release of resources gives an error.
tresult PLUGIN_API Component::terminate() { return setActive (false) == kResultOk ? kResultOk : kInternalError; }

tresult PLUGIN_API Component::getControllerClassId (TUID classId)
{
    if (classId == nullptr)
        return kInvalidArgument;
    vst3::classId (classId, kControllerWord, QF_MANUFACTURER_CODE, product().pluginCode);
    return kResultOk;
}

int32 PLUGIN_API Component::getBusCount (Vst::MediaType type, Vst::BusDirection dir)
{
    // Counts come from requested, not from the processor's current layout, so a switched-off bus
    // is still counted and can be switched on again. Event buses are reported as none.
    return type == Vst::kAudio
        ? static_cast<int32> ((dir == Vst::kInput ? requested.inputBuses : requested.outputBuses).size())
        : 0;
}

tresult PLUGIN_API Component::getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& info)
{
    if (type != Vst::kAudio || index < 0 || index >= getBusCount (type, dir))
        return kInvalidArgument;
    return guarded (kInternalError,
                    [&]
                    {
                        const auto* bus = processor().getBus (dir == Vst::kInput, index);
                        Vst::SpeakerArrangement arrangement = 0;
                        // The index has been checked above, so this call fills arrangement. It
                        // also gives a switched-off bus its usual channel count rather than zero.
                        getBusArrangement (dir, index, arrangement);
                        info.mediaType = Vst::kAudio;
                        info.direction = dir;
                        info.channelCount = Vst::SpeakerArr::getChannelCount (arrangement);
                        toString128 (bus->getName(), info.name);
                        // The first bus in each direction is the main one; later ones, such as a
                        // side-chain input, are auxiliary.
                        info.busType = index == 0 ? Vst::kMain : Vst::kAux;
                        info.flags =
                            bus->isEnabledByDefault() ? static_cast<uint32> (Vst::BusInfo::kDefaultActive) : 0u;
                        return tresult{ kResultOk };
                    });
}

tresult PLUGIN_API Component::activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state)
{
    if (type != Vst::kAudio || index < 0 || index >= getBusCount (type, dir))
        return kInvalidArgument;
    const std::lock_guard<std::mutex> hold (changing);
    // Recorded even while active, because processPiece reads these flags for each block. The lock
    // keeps the change from falling into the middle of a block: process holds the same mutex
    // throughout.
    hostActive[direction (dir)][index] = state != 0;
    // A host that switches buses while processing (against the rules) gets the new layout at its
    // next activation; until then process sounds silence on the buses it switched off.
    if (! active)
        guarded ([this] { applyLayout(); });
    return kResultOk;
}

// Derives the processor's layout from requested without altering it. With a stereo main input and
// a stereo side-chain the host switched off, the processor is first offered stereo plus disabled;
// if it refuses, it gets stereo plus stereo, and processPiece feeds the second bus zeros. Callers
// run it while inactive, since the channel counts taken by prepare must match it.
void Component::applyLayout()
{
    auto& p = processor();
    auto layout = requested;
    for (int d = 0; d < 2; ++d)
        for (int b = 0; b < buses (layout, d == 0).size(); ++b)
            if (! hostActive[d][b])
                layout.getChannelSet (d == 0, b) = juce::AudioChannelSet::disabled();
    // A processor that cannot run without a bus the host switched off runs with it (silent in,
    // unheard out).
    if (! p.setBusesLayout (layout))
        p.setBusesLayout (requested);
}

tresult PLUGIN_API Component::setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns,
                                                  Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns < 0 || numOuts < 0 || (numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
        return kInvalidArgument;
    // More arrangements than there are buses cannot be met. Fewer are accepted, and the buses left
    // out keep what requested holds for them.
    if (numIns > getBusCount (Vst::kAudio, Vst::kInput) || numOuts > getBusCount (Vst::kAudio, Vst::kOutput))
        return kResultFalse;
    const std::lock_guard<std::mutex> hold (changing);
    if (active)
        return kResultFalse; // arrangements change while inactive only
    return guarded (kInternalError,
                    [&]
                    {
                        // Changes are gathered in a copy, so an unknown arrangement at the second
                        // bus does not leave the first one altered.
                        auto candidate = requested;
                        for (int d = 0; d < 2; ++d)
                            for (int32 b = 0; b < (d == 0 ? numIns : numOuts); ++b)
                            {
                                bool known = false;
                                candidate.getChannelSet (d == 0, b) =
                                    channelSet ((d == 0 ? inputs : outputs)[b], known);
                                if (! known)
                                    return tresult{ kResultFalse };
                            }
                        // A refusal changes nothing: the buses stay as they were.
                        if (! processor().checkBusesLayoutSupported (candidate))
                            return tresult{ kResultFalse };
                        // requested keeps the full arrangement, including buses that are switched
                        // off; applyLayout takes those out again for the processor.
                        requested = candidate;
                        applyLayout();
                        return tresult{ kResultOk };
                    });
}

tresult PLUGIN_API Component::getBusArrangement (Vst::BusDirection dir, int32 index,
                                                 Vst::SpeakerArrangement& arrangement)
{
    if (index < 0 || index >= getBusCount (Vst::kAudio, dir))
        return kInvalidArgument;
    const bool input = dir == Vst::kInput;
    const auto& set = requested.getChannelSet (input, index);
    // A disabled set would read as empty. The bus's last enabled layout tells the host what it
    // would get on switching the bus on.
    arrangement = arrangementOf (set.isDisabled() ? processor().getBus (input, index)->getLastEnabledLayout() : set);
    return kResultOk;
}

tresult PLUGIN_API Component::canProcessSampleSize (int32 size)
{
    return size == Vst::kSample32 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API Component::getLatencySamples()
{
    // A negative latency is raised to zero, because the unsigned conversion would turn -1 into
    // more than four thousand million samples.
    return static_cast<uint32> (std::max (0, processor().getLatencySamples()));
}

uint32 PLUGIN_API Component::getTailSamples()
{
    const double seconds = processor().getTailLengthSeconds();
    // Written as a negation so that NaN, for which every comparison is false, also counts as no
    // tail.
    if (! (seconds > 0.0))
        return Vst::kNoTail;
    // Half a second at 48000 Hz gives 24000 samples. The limit is tested while the value is still
    // a double, since converting an infinite or too large double to an integer is undefined; such
    // tails are reported as infinite.
    const double samples = seconds * setup.sampleRate;
    return samples >= static_cast<double> (Vst::kInfiniteTail) ? Vst::kInfiniteTail
                                                               : static_cast<uint32> (samples + 0.5);
}

tresult PLUGIN_API Component::setupProcessing (Vst::ProcessSetup& asked)
{
    // A block size below one must be refused: process steps through a block by the prepared size,
    // and a step of zero would never reach the end.
    if (! border::runnableSampleRate (asked.sampleRate) || asked.maxSamplesPerBlock < 1
        || asked.symbolicSampleSize != Vst::kSample32)
        return kResultFalse;
    const std::lock_guard<std::mutex> hold (changing);
    if (active)
        return kResultFalse; // the setup changes while inactive only
    setup = asked;
    // Longer blocks than this run in pieces, so the processor never prepares for more.
    setup.maxSamplesPerBlock = std::min (asked.maxSamplesPerBlock, static_cast<int32> (border::kMaxHostBlock));
    return guarded (kInternalError,
                    [this]
                    {
                        processor().setNonRealtime (setup.processMode == Vst::kOffline);
                        processor().setRateAndBufferSizeDetails (setup.sampleRate, setup.maxSamplesPerBlock);
                        return tresult{ kResultOk };
                    });
}

tresult PLUGIN_API Component::setActive (TBool state)
{
    const std::lock_guard<std::mutex> hold (changing);
    // Repeated calls with the same state succeed and do nothing, so the processor is neither
    // prepared nor released twice in a row.
    if ((state != 0) == active)
        return kResultOk;
    return guarded (kInternalError,
                    [&]
                    {
                        auto& p = processor();
                        if (state == 0)
                        {
                            // Cleared before the release, so the component counts as inactive even
                            // if releasing fails, and process no longer reaches the processor.
                            active = false;
                            p.releaseResources();
                            return tresult{ kResultOk };
                        }
                        // Buses switched while active were only recorded, so the layout is brought
                        // up to date here. It must precede prepare, which reads channel counts
                        // from the processor.
                        applyLayout();
                        prepare();
                        p.setRateAndBufferSizeDetails (setup.sampleRate, prepared);
                        p.prepareToPlay (setup.sampleRate, prepared);
                        // Set last: if preparing fails, the component stays inactive and process
                        // keeps giving silence.
                        active = true;
                        return tresult{ kResultOk };
                    });
}

void Component::prepare()
{
    auto& p = processor();
    for (int d = 0; d < 2; ++d)
    {
        // The counts are frozen here for the whole active period and capped to the fixed array
        // sizes, so processPiece need not ask the processor for them on every block.
        numBuses[d] = std::min (p.getBusCount (d == 0), kMaxBuses);
        for (int b = 0; b < numBuses[d]; ++b)
            busChannels[d][b] = std::min (p.getChannelCountOfBus (d == 0, b), kMaxChannels);
    }
    prepared = setup.maxSamplesPerBlock;
    // The processor works in place, so one buffer must hold the larger of the two channel totals:
    // four inputs and two outputs need four channels. One channel is the minimum. Allocating here
    // spares the audio thread from doing it.
    work.setSize (std::max (1, std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels())), prepared);
    // Makes the first block after activation report every meter, whatever was last sent.
    metersTold = false;
}

tresult PLUGIN_API Component::setProcessing (TBool state)
{
    // Stopping clears what the processor still holds, such as delay lines or envelopes if it
    // resets them, so old sound does not return at the next start. Starting needs nothing, as
    // setActive has already prepared everything.
    if (state == 0)
        guarded ([this] { processor().reset(); });
    return kResultOk;
}

bool Component::impossibleBuses (const Vst::ProcessData& data) noexcept
{
    // These checks come before any access to the host's arrays. A bus without channels may have a
    // null channel array; single null channel pointers pass here and are skipped where they are
    // used.
    if (data.numInputs < 0 || data.numOutputs < 0 || data.numInputs > kMaxBuses || data.numOutputs > kMaxBuses
        || (data.numInputs > 0 && data.inputs == nullptr) || (data.numOutputs > 0 && data.outputs == nullptr))
        return true;
    for (int d = 0; d < 2; ++d)
    {
        const auto* buses = d == 0 ? data.inputs : data.outputs;
        for (int32 b = 0; b < (d == 0 ? data.numInputs : data.numOutputs); ++b)
            if (buses[b].numChannels < 0 || buses[b].numChannels > kMaxChannels
                || (buses[b].numChannels > 0 && buses[b].channelBuffers32 == nullptr))
                return true;
    }
    return false;
}

void Component::silenceOutputs (Vst::ProcessData& data) noexcept
{
    // Called once the buses are known to be there (impossibleBuses).
    const size_t bytes = static_cast<size_t> (data.numSamples)
        * (data.symbolicSampleSize == Vst::kSample64 ? sizeof (double) : sizeof (float));
    // The 32-bit and 64-bit channel arrays share a union, so the pointer read through
    // channelBuffers32 is right for both sizes. Only the byte count differs, as worked out above.
    for (int32 b = 0; b < data.numOutputs; ++b)
    {
        for (int32 c = 0; c < data.outputs[b].numChannels; ++c)
            if (void* channel = data.outputs[b].channelBuffers32[c]; channel != nullptr)
                std::memset (channel, 0, bytes);
        // One bit for each channel; setting them all tells the host that the whole bus is silent.
        data.outputs[b].silenceFlags = ~uint64{ 0 };
    }
}

tresult PLUGIN_API Component::process (Vst::ProcessData& data)
{
    if (data.numSamples < 0 || impossibleBuses (data))
        return kInvalidArgument;
    if (data.symbolicSampleSize != Vst::kSample32)
    {
        silenceOutputs (data); // samples of a size never set up: refused, in silence
        return kInvalidArgument;
    }
    // The audio thread must not wait for a setup call, so a taken mutex costs one silent block
    // instead. Once held, it keeps active, prepared and the bus counts fixed until the block is
    // done.
    const std::unique_lock<std::mutex> hold (changing, std::try_to_lock);
    if (! hold.owns_lock() || ! active)
    {
        silenceOutputs (data); // the host is changing the setup, or never activated us
        return hold.owns_lock() ? kNotInitialized : kResultFalse;
    }
    bool finished = false;
    const tresult result =
        guarded (kInternalError,
                 [&]
                 {
                     // Copied, because getPosition reads it while the processor runs. Without a
                     // context from the host, a zeroed one makes the transport read as stopped at
                     // time zero.
                     context = data.processContext != nullptr ? *data.processContext : Vst::ProcessContext{};
                     applyChanges (data.inputParameterChanges);
                     // With 1024 samples prepared, a block of 2500 runs as 1024, 1024 and 452. A
                     // block of zero samples skips the loop, yet its parameter changes are applied
                     // and its meters written, as hosts may use such calls to flush parameters.
                     for (int offset = 0; offset < data.numSamples; offset += prepared)
                         processPiece (data, offset, std::min (prepared, data.numSamples - offset));
                     // The buffers may hold sound now, so flags left from an earlier silent block
                     // must not stay set.
                     for (int32 b = 0; b < data.numOutputs; ++b)
                         data.outputs[b].silenceFlags = 0;
                     writeMeters (data.outputParameterChanges);
                     finished = true;
                     return tresult{ kResultOk };
                 });
    if (! finished)
        silenceOutputs (data); // a call that fails half-way leaves silence, not the host's old buffers
    return result;
}

void Component::applyChanges (Vst::IParameterChanges* changes) noexcept
{
    if (changes == nullptr)
        return;
    const auto& parameters = plugin->getParameters();
    for (int32 i = 0, queues = changes->getParameterCount(); i < queues; ++i)
    {
        auto* queue = changes->getParameterData (i);
        if (queue == nullptr)
            continue;
        // An identifier the plug-in does not know gives null, and meters are values it sends out
        // itself; both are passed over below.
        const auto* entry = parameters.find (queue->getParameterId());
        const int32 points = queue->getPointCount();
        int32 offset = 0;
        Vst::ParamValue value = 0.0;
        // A block's value is its last point's, applied at its start.
        if (entry != nullptr && entry->meter == nullptr && points > 0
            && queue->getPoint (points - 1, offset, value) == kResultOk)
            plugin->applyFromProcess (*entry, value);
    }
}

// Lays the input buses' channels end to end in work, runs the processor on them in place, then
// shares the result out among the host's outputs. All inputs are copied before any output is
// written, so a host may pass the same memory for both.
void Component::processPiece (Vst::ProcessData& data, int offset, int samples) noexcept
{
    const auto piece = static_cast<size_t> (samples);
    int channel = 0;
    for (int b = 0; b < numBuses[0]; ++b)
        for (int k = 0; k < busChannels[0][b]; ++k, ++channel)
        {
            // An input the host switched off or handed over without a buffer is silence.
            const float* in = hostActive[0][b] ? hostChannel (data.inputs, data.numInputs, b, k) : nullptr;
            if (in != nullptr)
                std::memcpy (work.getWritePointer (channel), in + offset, piece * sizeof (float));
            else
                work.clear (channel, 0, samples);
        }
    // Channels beyond the inputs, present when there are more outputs than inputs, would otherwise
    // carry the previous piece's output into the processor.
    for (; channel < work.getNumChannels(); ++channel)
        work.clear (channel, 0, samples);

    // Refers to work's memory without copying and is only as long as this piece, so a short last
    // piece does not process stale samples behind it.
    juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), work.getNumChannels(), samples);
    juce::MidiBuffer midi;
    // Must be set before the processor runs: getPosition adds it to the block's start time.
    pieceOffset = offset;
    if (plugin->getBypass().get())
        processor().processBlockBypassed (block, midi);
    else
        processor().processBlock (block, midi);

    // Output channels also lie end to end from channel 0, so channel restarts here as the first
    // channel of the current output bus.
    channel = 0;
    for (int32 b = 0; b < data.numOutputs; ++b)
    {
        const bool heard = b < numBuses[1] && hostActive[1][b];
        const int own = b < numBuses[1] ? busChannels[1][b] : 0;
        for (int32 k = 0; k < data.outputs[b].numChannels; ++k)
        {
            float* out = data.outputs[b].channelBuffers32[k];
            if (out == nullptr)
                continue;
            // What the host switched off, or has more channels of than the bus, is silence.
            if (heard && k < own)
                std::memcpy (out + offset, work.getReadPointer (channel + k), piece * sizeof (float));
            else
                std::memset (out + offset, 0, piece * sizeof (float));
        }
        // Advances past a bus that is not heard too, since the processor still wrote its channels.
        // With two stereo outputs and the first switched off, the second is still read from
        // channel 2.
        channel += own;
    }
}

void Component::writeMeters (Vst::IParameterChanges* changes) noexcept
{
    if (changes == nullptr)
        return;
    const auto& meters = product().meters;
    const auto& p = processor();
    for (size_t m = 0; m < meters.size(); ++m)
    {
        const double value = meters[m].normalised (p);
        // Compares with the value last sent, not with the previous block's, so a slow drift is
        // reported once it adds up: after 0.5000, a reading of 0.5004 is held back and 0.5012 is
        // sent.
        if (metersTold && std::abs (value - lastMeters[m]) < kMeterStep)
            continue;
        int32 queueIndex = 0, pointIndex = 0;
        // The host may decline a queue or a point. lastMeters changes only when the point was
        // accepted, so it keeps the last value the host really took.
        if (auto* queue = changes->addParameterData (kFirstMeterId + static_cast<Vst::ParamID> (m), queueIndex))
            if (queue->addPoint (0, value, pointIndex) == kResultOk)
                lastMeters[m] = value;
    }
    metersTold = true;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> Component::getPosition() const
{
    PositionInfo info;
    // For a block starting at sample 48000, the piece at offset 1024 reports 49024. Hosts can give
    // negative times during pre-roll; these are held at zero.
    const auto samples = std::max<int64> (0, context.projectTimeSamples + pieceOffset);
    info.setTimeInSamples (samples);
    info.setTimeInSeconds (static_cast<double> (samples) / setup.sampleRate);
    info.setIsPlaying ((context.state & Vst::ProcessContext::kPlaying) != 0);
    info.setIsRecording ((context.state & Vst::ProcessContext::kRecording) != 0);
    return info;
}

uint32 PLUGIN_API Component::getProcessContextRequirements()
{
    return IProcessContextRequirements::kNeedTransportState; // and the project time, always given
}

tresult PLUGIN_API Component::getState (IBStream* stream)
{
    if (stream == nullptr)
        return kInvalidArgument;
    return guarded (kInternalError,
                    [&]
                    {
                        plugin->tellHostValues(); // the saved values are the ones the processor holds
                        juce::MemoryBlock part;
                        processor().getStateInformation (part);
                        // Bypass belongs to the plug-in rather than to the processor's own state,
                        // so it is written alongside that part.
                        const auto state = writeState (part, plugin->getBypass().get());
                        int32 written = 0;
                        const tresult result = stream->write (const_cast<void*> (state.getData()),
                                                              static_cast<int32> (state.getSize()), &written);
                        // A short write counts as a failure even if the stream reports success,
                        // because a truncated state could not be restored.
                        return result == kResultOk && written == static_cast<int32> (state.getSize())
                            ? tresult{ kResultOk }
                            : tresult{ kResultFalse };
                    });
}

tresult PLUGIN_API Component::setState (IBStream* stream)
{
    if (stream == nullptr)
        return kInvalidArgument;
    return guarded (kInternalError,
                    [&]
                    {
                        const auto whole = readWhole (*stream);
                        // The whole stream is read and parsed before any setting is touched, so
                        // damaged data cannot leave half of it applied.
                        const auto state = whole.has_value() ? readState (*whole, product().stateRoot) : std::nullopt;
                        if (! state.has_value())
                            return tresult{ kResultFalse }; // damaged: the current settings stay
                        // Lives until the end of the lambda and so spans both the processor's
                        // state and the bypass below.
                        const Plugin::HostSetting restoring (*plugin);
                        // The value tree compares what it restores with what it was last told.
                        plugin->tellHostValues();
                        processor().setStateInformation (state->processorPart.getData(),
                                                         static_cast<int> (state->processorPart.getSize()));
                        // A state that carries no bypass leaves the current one as it is.
                        if (state->bypass.has_value())
                            plugin->setFromHost (*plugin->getParameters().find (kBypassId), *state->bypass ? 1.0 : 0.0);
                        return tresult{ kResultOk };
                    });
}

tresult PLUGIN_API Component::connect (Vst::IConnectionPoint* other)
{
    if (other == nullptr)
        return kInvalidArgument;
    // pluginOf finds a plug-in only behind another Component, so a non-null answer means the peer
    // is of the wrong kind. hold must succeed before peer is used below.
    if (pluginOf (other) != nullptr || ! hold (other))
        return kResultFalse; // one peer, and never another component
    // Sends the number, not a pointer, because the host may place an object of its own between the
    // two halves. Releasing after notify gives up this side's reference; a receiver that keeps the
    // message needs its own.
    auto* message = new PairMessage (number);
    peer->notify (message);
    message->release();
    return kResultOk;
}

tresult PLUGIN_API Component::notify (Vst::IMessage* message)
{
    // Messages go from this side to the peer only; whatever arrives is declined.
    return message == nullptr ? kInvalidArgument : kResultFalse;
}

std::shared_ptr<Plugin> Component::pluginOf (FUnknown* object)
{
    void* found = nullptr;
    if (object == nullptr || object->queryInterface (iid, &found) != kResultOk || found == nullptr)
        return nullptr;
    // queryInterface stored an IComponent pointer, so the void pointer must be cast back to that
    // type first. With several base classes, casting it straight to Component could give a wrong
    // address.
    auto* component = static_cast<Component*> (static_cast<Vst::IComponent*> (found));
    // The shared pointer is copied before the release, which gives back the reference
    // queryInterface added and might be the component's last.
    auto plugin = component->plugin;
    component->release();
    return plugin;
}

tresult PLUGIN_API Component::queryInterface (const TUID wanted, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    // Several bases derive from FUnknown, so one fixed path is used: COM expects the same FUnknown
    // pointer on every query, as hosts compare it for identity.
    if (is<FUnknown> (wanted) || is<IPluginBase> (wanted) || is<Vst::IComponent> (wanted)
        || FUnknownPrivate::iidEqual (wanted, iid.toTUID()))
        *obj = static_cast<Vst::IComponent*> (this);
    else if (is<Vst::IAudioProcessor> (wanted))
        *obj = static_cast<Vst::IAudioProcessor*> (this);
    else if (is<Vst::IProcessContextRequirements> (wanted))
        *obj = static_cast<Vst::IProcessContextRequirements*> (this);
    else if (is<Vst::IConnectionPoint> (wanted))
        *obj = static_cast<Vst::IConnectionPoint*> (this);
    else if (is<Vst::IUnitInfo> (wanted))
        *obj = static_cast<Vst::IUnitInfo*> (this);
    else
        return kNoInterface;
    // Each successful query hands out one reference, which the caller must release; the failing
    // path above leaves null and adds none.
    addRef();
    return kResultOk;
}

juce::AudioProcessor* Component::programsOf() { return &processor(); }
} // namespace vst3
