/*
 * Forwards the host's calls to the framework's component, checking or adjusting what passes
 * through and turning exceptions into plain results. Interfaces are queried once in the
 * constructor and held until destruction. An accepted setupProcessing stores the block length and
 * sample size that process later relies on. Each process call is validated first, then its outputs
 * are silenced, and then it runs whole or in pieces, depending on that stored length. The pieces
 * share a workspace held in the object, so process calls must not overlap.
 */
#include "GuardedComponent.h"

#include "RestoreScope.h"
#include "StateStream.h"

#include "border/core/Guarded.h"
#include "border/core/HostInput.h"

#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <algorithm>
#include <cstring>

namespace vst3
{
using namespace Steinberg;
using border::guarded;

// An interface the framework does not offer is held as null. queryInterface then withholds the
// matching interface from the host, which is why the audio processor methods below use
// innerProcessor without a null check.
GuardedComponent::GuardedComponent (Vst::IComponent* framework)
    : GuardedConnectionPoint (queried<Vst::IConnectionPoint> (framework), Side::component),
      GuardedUnitInfo (queried<Vst::IUnitInfo> (framework)), inner (framework),
      innerProcessor (queried<Vst::IAudioProcessor> (framework)),
      innerRequirements (queried<Vst::IProcessContextRequirements> (framework))
{
}

GuardedComponent::~GuardedComponent()
{
    // The three pointers have different types, so the list converts them to FUnknown to release
    // them alike. The component itself goes last and, unlike the queried interfaces, must not be
    // null.
    for (FUnknown* held : std::initializer_list<FUnknown*>{ innerRequirements, innerProcessor })
        if (held != nullptr)
            held->release();
    inner->release();
}

// Here and in the methods below, the first argument of guarded is what the host receives if the
// framework throws: an error code, or zero where a count is returned.
tresult PLUGIN_API GuardedComponent::initialize (FUnknown* context)
{
    return guarded (kInternalError, [&] { return inner->initialize (context); });
}

tresult PLUGIN_API GuardedComponent::terminate()
{
    return guarded (kInternalError, [&] { return inner->terminate(); });
}

tresult PLUGIN_API GuardedComponent::getControllerClassId (TUID classId)
{
    return guarded (kInternalError, [&] { return inner->getControllerClassId (classId); });
}

tresult PLUGIN_API GuardedComponent::setIoMode (Vst::IoMode mode)
{
    return guarded (kInternalError, [&] { return inner->setIoMode (mode); });
}

int32 PLUGIN_API GuardedComponent::getBusCount (Vst::MediaType type, Vst::BusDirection dir)
{
    return guarded (0, [&] { return inner->getBusCount (type, dir); });
}

tresult PLUGIN_API GuardedComponent::getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index,
                                                 Vst::BusInfo& bus)
{
    return guarded (kInternalError, [&] { return inner->getBusInfo (type, dir, index, bus); });
}

tresult PLUGIN_API GuardedComponent::getRoutingInfo (Vst::RoutingInfo& in, Vst::RoutingInfo& out)
{
    return guarded (kInternalError, [&] { return inner->getRoutingInfo (in, out); });
}

tresult PLUGIN_API GuardedComponent::activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state)
{
    return guarded (kInternalError, [&] { return inner->activateBus (type, dir, index, state); });
}

tresult PLUGIN_API GuardedComponent::setActive (TBool state)
{
    return guarded (kInternalError, [&] { return inner->setActive (state); });
}

tresult PLUGIN_API GuardedComponent::setState (IBStream* stream)
{
    if (stream == nullptr)
        return kInvalidArgument;
    return guarded (kInternalError,
                    [&]
                    {
                        // The host's stream is read to its end before the framework sees anything,
                        // so a stream that breaks off cannot leave a half-applied state.
                        const auto whole = readWhole (*stream);
                        // A failed read and a failed check both end as an empty optional, so one
                        // test below covers the two.
                        const auto checked = whole.has_value() ? checkedState (*whole) : std::nullopt;
                        if (! checked.has_value())
                            return tresult{ kResultFalse }; // damaged: the current settings stay
                        // The framework reads from this stream of checked bytes, never from the
                        // host's own.
                        MemoryStream copy (*checked);
                        // Must be alive during the framework's setState: while it is,
                        // DeferringHandler::restartComponent posts restart requests to the message
                        // thread instead of passing them on at once. Leaving the lambda ends it,
                        // also by an exception.
                        const RestoreScope restoring; // a new latency reaches the host after this call
                        return inner->setState (&copy);
                    });
}

tresult PLUGIN_API GuardedComponent::getState (IBStream* stream)
{
    if (stream == nullptr)
        return kInvalidArgument;
    return guarded (kInternalError, [&] { return inner->getState (stream); });
}

tresult PLUGIN_API GuardedComponent::setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns,
                                                         Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    // A null array is accepted only with a count of zero; a negative count is refused before the
    // framework can use it.
    if (numIns < 0 || numOuts < 0 || (numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
        return kInvalidArgument;
    return guarded (kInternalError,
                    [&]
                    {
                        // The framework takes part of a layout it then refuses: a refusal must
                        // leave the buses as they were, so the layout before is put back.
                        Vst::SpeakerArrangement before[2][kMaxBuses]{};
                        // Both arrays are indexed by the bus direction itself, as kInput is 0 and
                        // kOutput is 1.
                        int32 counts[2]{};
                        for (const auto dir : { Vst::kInput, Vst::kOutput })
                        {
                            // The cap keeps the loop below within the kMaxBuses entries of the
                            // saved layout.
                            counts[dir] = std::min (inner->getBusCount (Vst::kAudio, dir), int32{ kMaxBuses });
                            for (int32 b = 0; b < counts[dir]; ++b)
                                innerProcessor->getBusArrangement (dir, b, before[dir][b]);
                        }
                        const tresult result = innerProcessor->setBusArrangements (inputs, numIns, outputs, numOuts);
                        // The result of putting the layout back is dropped: the host is told of
                        // the refusal of its own request.
                        if (result != kResultOk)
                            innerProcessor->setBusArrangements (before[Vst::kInput], counts[Vst::kInput],
                                                                before[Vst::kOutput], counts[Vst::kOutput]);
                        return result;
                    });
}

tresult PLUGIN_API GuardedComponent::getBusArrangement (Vst::BusDirection dir, int32 index,
                                                        Vst::SpeakerArrangement& arr)
{
    return guarded (kInternalError, [&] { return innerProcessor->getBusArrangement (dir, index, arr); });
}

tresult PLUGIN_API GuardedComponent::canProcessSampleSize (int32 size)
{
    return guarded (kInternalError, [&] { return innerProcessor->canProcessSampleSize (size); });
}

uint32 PLUGIN_API GuardedComponent::getLatencySamples()
{
    return guarded (0u, [&] { return innerProcessor->getLatencySamples(); });
}

tresult PLUGIN_API GuardedComponent::setupProcessing (Vst::ProcessSetup& setup)
{
    // Refusing a length below 1 also protects processInPieces, whose loop advances by the stored
    // length and would never end with zero.
    if (! border::runnableSampleRate (setup.sampleRate) || setup.maxSamplesPerBlock < 1)
        return kResultFalse;
    // Longer blocks than this are run in pieces, so the framework never sizes for more.
    Vst::ProcessSetup bounded = setup;
    bounded.maxSamplesPerBlock = std::min (setup.maxSamplesPerBlock, static_cast<int32> (border::kMaxHostBlock));
    return guarded (kInternalError,
                    [&]
                    {
                        const tresult result = innerProcessor->setupProcessing (bounded);
                        if (result == kResultOk)
                        {
                            // Stored only after the framework accepts, so a refused setup leaves
                            // process working to the last accepted one. The bounded length is
                            // stored, not the host's, since that is what the framework prepared
                            // for.
                            maxBlock.store (bounded.maxSamplesPerBlock);
                            sampleSize.store (bounded.symbolicSampleSize);
                        }
                        return result;
                    });
}

tresult PLUGIN_API GuardedComponent::setProcessing (TBool state)
{
    return guarded (kInternalError, [&] { return innerProcessor->setProcessing (state); });
}

// Must run before silenceOutputs, processInPieces and offsetBuses, which follow these arrays
// without checking them. The upper limits match the size of the workspace for pieces: a ninth bus
// or channel would be written past its end.
bool GuardedComponent::impossibleBuses (const Vst::ProcessData& data) noexcept
{
    if (data.numInputs < 0 || data.numOutputs < 0 || data.numInputs > kMaxBuses || data.numOutputs > kMaxBuses
        || (data.numInputs > 0 && data.inputs == nullptr) || (data.numOutputs > 0 && data.outputs == nullptr))
        return true;
    for (int direction = 0; direction < 2; ++direction)
    {
        const auto* buses = direction == 0 ? data.inputs : data.outputs;
        // A bus with no channels may have a null channel array. The 32-bit and 64-bit arrays share
        // one union, so testing the 32-bit pointer covers both sizes. Single null channels pass
        // here and are skipped or kept null later.
        for (int32 b = 0; b < (direction == 0 ? data.numInputs : data.numOutputs); ++b)
            if (buses[b].numChannels < 0 || buses[b].numChannels > kMaxChannels
                || (buses[b].numChannels > 0 && buses[b].channelBuffers32 == nullptr))
                return true;
    }
    return false;
}

tresult PLUGIN_API GuardedComponent::process (Vst::ProcessData& data)
{
    // Comes first because even the silencing below needs bus arrays and a sample count that can be
    // followed.
    if (data.numSamples < 0 || impossibleBuses (data))
        return kInvalidArgument;
    if (data.symbolicSampleSize != sampleSize.load (std::memory_order_relaxed))
    {
        silenceOutputs (data); // samples of a size the setup did not announce: refused, in silence
        return kInvalidArgument;
    }
    // Buses the host never activated, the framework leaves as the host handed them over: they
    // sound silence instead. Channels the host shares with an input (processing in place) carry
    // this call's input already.
    silenceOutputs (data, true);
    // Tells an exception from an error code the framework returned: only an exception skips the
    // line that sets it. An ordinary error code therefore does not wipe the outputs again.
    bool finished = false;
    const tresult result = guarded (kInternalError,
                                    [&]
                                    {
                                        // A block of exactly the announced length still runs
                                        // whole: with maxBlock at 512, 512 samples go through
                                        // processWhole and 513 through processInPieces.
                                        const tresult processed =
                                            data.numSamples > maxBlock.load (std::memory_order_relaxed)
                                            ? processInPieces (data)
                                            : processWhole (data);
                                        finished = true;
                                        return processed;
                                    });
    if (! finished)
        silenceOutputs (data); // a call that fails half-way leaves silence, not the host's old buffers
    return result;
}

// Works on a shallow copy, so the wrapped parameter changes never show in the host's own
// structure. The bus pointers are the host's, so audio and silence flags written by the framework
// land there directly.
tresult GuardedComponent::processWhole (Vst::ProcessData& data)
{
    Vst::ProcessData sane = data;
    sane.inputParameterChanges = changes.wrap (data.inputParameterChanges);
    return innerProcessor->process (sane);
}

// The byte count follows the sample size given in this call, not the stored one, so it also fits a
// call refused for a mismatch: 512 samples clear 2048 bytes per channel at 32 bits and 4096 at 64
// bits.
void GuardedComponent::silenceOutputs (Vst::ProcessData& data, bool keepInPlace) noexcept
{
    // Called once the buses are known to be there (impossibleBuses).
    const size_t bytes = static_cast<size_t> (data.numSamples) * sampleBytes (data.symbolicSampleSize);
    // Clearing a channel that shares its buffer with an input would erase the audio before the
    // framework reads it, hence the search through the input channels.
    const auto sharedWithAnInput = [&data] (const void* channel)
    {
        for (int32 b = 0; b < data.numInputs; ++b)
            for (int32 c = 0; c < data.inputs[b].numChannels; ++c)
                if (data.inputs[b].channelBuffers32[c] == channel)
                    return true;
        return false;
    };
    for (int32 b = 0; b < data.numOutputs; ++b)
    {
        for (int32 c = 0; c < data.outputs[b].numChannels; ++c)
        {
            auto* channel = reinterpret_cast<char*> (data.outputs[b].channelBuffers32[c]);
            if (channel != nullptr && ! (keepInPlace && sharedWithAnInput (channel)))
                std::memset (channel, 0, bytes);
        }
        // The flags hold one bit per channel and are set only when every output was cleared.
        // Before processing, kept channels may still carry sound, so no silence is claimed.
        if (! keepInPlace)
            data.outputs[b].silenceFlags = ~uint64{ 0 };
    }
}

// With an announced length of 512, a block of 1200 samples runs as 512, 512 and 176, at offsets 0,
// 512 and 1024. The first piece that fails ends the loop, and its result is returned.
tresult GuardedComponent::processInPieces (Vst::ProcessData& data)
{
    const int32 length = maxBlock.load (std::memory_order_relaxed);
    // A copy, since the sample positions are advanced from piece to piece and the host's context
    // must stay as it was.
    Vst::ProcessContext context = data.processContext != nullptr ? *data.processContext : Vst::ProcessContext{};
    uint64 outputSilence[kMaxBuses];
    // Starts with all bits set because the pieces' flags are combined with AND: a channel counts
    // as silent only if it was in each piece run. Flags of 3 and then 1 give 1, so only the first
    // channel stays marked.
    std::fill (std::begin (outputSilence), std::end (outputSilence), ~uint64{ 0 });
    tresult result = kResultOk;
    for (int32 offset = 0; offset < data.numSamples && result == kResultOk; offset += length)
    {
        const bool first = offset == 0, last = offset + length >= data.numSamples;
        Vst::ProcessData piece = data;
        piece.numSamples = std::min (length, data.numSamples - offset);
        // Rebuilt from the host's buses for every piece, so offsets count from the start of the
        // block and do not add up.
        offsetBuses (data.inputs, data.numInputs, 0, offset);
        offsetBuses (data.outputs, data.numOutputs, 1, offset);
        piece.inputs = data.numInputs > 0 ? pieceBuses[0] : nullptr;
        piece.outputs = data.numOutputs > 0 ? pieceBuses[1] : nullptr;
        // The framework applies a block's changes at its start and reports its own at the end.
        piece.inputParameterChanges = first ? changes.wrap (data.inputParameterChanges) : nullptr;
        piece.inputEvents = first ? data.inputEvents : nullptr;
        piece.outputParameterChanges = last ? data.outputParameterChanges : nullptr;
        piece.outputEvents = last ? data.outputEvents : nullptr;
        piece.processContext = data.processContext != nullptr ? &context : nullptr;
        result = innerProcessor->process (piece);
        for (int32 b = 0; b < data.numOutputs; ++b)
            outputSilence[b] &= pieceBuses[1][b].silenceFlags;
        // Moves the position to where the next piece begins; in the example above, the third piece
        // starts 1024 samples after the host's position.
        context.projectTimeSamples += piece.numSamples;
        context.continousTimeSamples += piece.numSamples;
    }
    // The framework wrote its flags into the workspace buses, so the combined ones have to be
    // carried back to the host.
    for (int32 b = 0; b < data.numOutputs; ++b)
        data.outputs[b].silenceFlags = outputSilence[b];
    return result;
}

// Fills one direction of the workspace with copies of the host's buses whose channel pointers are
// moved ahead by the offset. The host's own pointer arrays are not changed.
void GuardedComponent::offsetBuses (const Vst::AudioBusBuffers* from, int32 numBuses, int direction, int32 offset)
{
    // The stored size can be used here because process has already refused calls whose size
    // differs from it.
    const size_t bytes = sampleBytes (sampleSize.load (std::memory_order_relaxed));
    for (int32 b = 0; b < numBuses; ++b)
    {
        auto& to = pieceBuses[direction][b];
        to = from[b];
        auto** channels = reinterpret_cast<char**> (from[b].channelBuffers32);
        // Only a bus without channels gets here with a null array; its copy already holds that
        // null.
        if (channels == nullptr)
            continue;
        // The offset is applied in bytes, so one path serves both sample sizes: 512 samples are
        // 2048 bytes at 32 bits and 4096 at 64. A null channel stays null, as adding to it would
        // make it look like a real buffer.
        for (int32 c = 0; c < from[b].numChannels; ++c)
            pieceChannels[direction][b][c] =
                channels[c] != nullptr ? channels[c] + static_cast<size_t> (offset) * bytes : nullptr;
        to.channelBuffers32 = reinterpret_cast<Vst::Sample32**> (pieceChannels[direction][b]);
    }
}

uint32 PLUGIN_API GuardedComponent::getTailSamples()
{
    return guarded (0u, [&] { return innerProcessor->getTailSamples(); });
}

// Without the framework's interface the answer is zero, meaning that no context fields are asked
// for.
uint32 PLUGIN_API GuardedComponent::getProcessContextRequirements()
{
    return innerRequirements == nullptr
        ? 0u
        : guarded (0u, [&] { return innerRequirements->getProcessContextRequirements(); });
}

// Several base classes contain FUnknown, so it is always answered through IComponent: this avoids
// an ambiguous cast and gives the host one stable pointer for identity.
tresult PLUGIN_API GuardedComponent::queryInterface (const TUID wanted, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (is<FUnknown> (wanted) || is<IPluginBase> (wanted) || is<Vst::IComponent> (wanted))
        *obj = static_cast<Vst::IComponent*> (this);
    else if (is<Vst::IAudioProcessor> (wanted) && innerProcessor != nullptr)
        *obj = static_cast<Vst::IAudioProcessor*> (this);
    else if (is<Vst::IProcessContextRequirements> (wanted) && innerRequirements != nullptr)
        *obj = static_cast<Vst::IProcessContextRequirements*> (this);
    else if (is<Vst::IConnectionPoint> (wanted) && innerPoint != nullptr)
        *obj = static_cast<Vst::IConnectionPoint*> (this);
    else if (is<Vst::IUnitInfo> (wanted))
        *obj = static_cast<Vst::IUnitInfo*> (this);
    else
        return kNoInterface; // the framework's other interfaces are its own business
    // Reached only when an interface was found, so a refusal leaves the reference count unchanged.
    addRef();
    return kResultOk;
}
} // namespace vst3
