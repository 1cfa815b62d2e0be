/*
 * Runs one audio processor behind LV2's ports. The host connects its buffers, activate prepares
 * the processor, and run then applies changed controls, processes through a work buffer in pieces
 * of at most blockSize and writes latency and meters. The values last applied are remembered, so
 * that an unmoved port does not override the processor; restore forgets them. Changes in other
 * saved state raise a flag, which a later run turns into an event on the notify port.
 */
#include "Instance.h"

#include "Features.h"
#include "Product.h"

#include "border/StateBlob.h"
#include "border/core/HostInput.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>

#include <cmath>
#include <limits>
#include <optional>

namespace lv2
{
namespace
{
constexpr const char* kEarlierStateKey = ":StateString"; // sessions saved by earlier versions
} // namespace

// Chooses the block size from the host's options: the nominal length if positive, else the
// maximum, else the fallback. A nominal 256 with a maximum of 1024 gives 256; run cuts longer
// requests into pieces.
int Instance::blockSizeFrom (const LV2_Feature* const* features, const LV2_URID_Map* urids)
{
    if (urids == nullptr)
        return kUnannouncedBlock; // options are keyed by mapped URIs
    const LV2_URID_Map& map = *urids;
    int nominal = 0, largest = 0;
    const LV2_URID intType = map.map (map.handle, LV2_ATOM__Int);
    const LV2_URID nominalKey = map.map (map.handle, LV2_BUF_SIZE__nominalBlockLength);
    const LV2_URID maxKey = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
    // The options are an array that ends at key 0. An entry of another type or size is skipped,
    // since its value could not be read as an int32_t.
    for (auto* o = feature<LV2_Options_Option> (features, LV2_OPTIONS__options); o != nullptr && o->key != 0; ++o)
        if (o->type == intType && o->size == sizeof (int32_t) && o->value != nullptr)
        {
            const int value = *static_cast<const int32_t*> (o->value);
            if (o->key == nominalKey)
                nominal = value;
            else if (o->key == maxKey)
                largest = value;
        }
    const int chosen = nominal > 0 ? nominal : largest > 0 ? largest : kUnannouncedBlock;
    // The lower bound matters to run, whose loop would never advance with a block of 0.
    return juce::jlimit (1, border::kMaxHostBlock, chosen);
}

// Without a map all the ids stay 0, which LV2 reserves for no URID. writeNotify, save and restore
// test for that before using them.
Instance::StateUrids Instance::stateUrids (const LV2_URID_Map* map)
{
    if (map == nullptr)
        return {};
    const auto id = [map] (const juce::String& uri) { return map->map (map->handle, uri.toRawUTF8()); };
    // The order must follow the fields of StateUrids.
    return { id (stateKey (product())),   id (LV2_ATOM__Chunk),    id (juce::String (product().uri) + kEarlierStateKey),
             id (LV2_ATOM__String),       id (LV2_ATOM__Sequence), id (LV2_ATOM__Object),
             id (LV2_STATE__StateChanged) };
}

// The processor's first numControls parameters are the control ports, in the same order, so port i
// and parameter i share an index. applyControls relies on this.
Instance::Instance (double sampleRate, const LV2_URID_Map* map, int block, const InlineQueueDraw* queue)
    : processor (createPluginFilter()),
      ports (*processor, static_cast<int> (product().meters.size()), product().sideChainInputs), rate (sampleRate),
      blockSize (block), urids (stateUrids (map)),
      fromPorts (std::vector<juce::AudioProcessorParameter*> (processor->getParameters().begin(),
                                                              processor->getParameters().begin() + ports.numControls)),
      queueDraw (queue)
{
    processor->enableAllBuses();
    if (! product().sideChainInputs)
    {
        // The variant without side-chain inputs: the processor runs its main bus alone.
        auto layout = processor->getBusesLayout();
        // Starts at 1, because bus 0 is the main input and stays enabled.
        for (int i = 1; i < layout.inputBuses.size(); ++i)
            layout.inputBuses.getReference (i) = juce::AudioChannelSet::disabled();
        processor->setBusesLayout (layout);
    }
    controls.assign (static_cast<size_t> (ports.numControls), nullptr);
    // NaN equals nothing, itself included, so the first run applies every connected control
    // whatever its value.
    applied.assign (controls.size(), std::numeric_limits<float>::quiet_NaN());
    inputs.assign (ports.inputs.size(), nullptr);
    outputs.assign (ports.outputs.size(), nullptr);
    meters.assign (static_cast<size_t> (ports.numMeters), nullptr);
    // Sized once for the longest piece, so that run has its samples' room ready. It has the larger
    // of the two channel counts because the processor works in place.
    work.setSize (static_cast<int> (std::max (inputs.size(), outputs.size())), blockSize);
    // Listening starts last, so the layout changes above do not count as changes of state.
    processor->addListener (this);
}

Instance::~Instance()
{
    // Taken off first, so that releasing the processor cannot call back into an object being
    // destroyed.
    processor->removeListener (this);
    if (active)
        deactivate();
}

void Instance::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // Parameters reach the host through their ports; only what else is saved needs telling.
    if (details.nonParameterStateChanged)
        stateChanged = true;
}

// Passes on to the listeners the port values that applyControls set without telling them. The
// counter stays raised while they are being told.
void Instance::tellPortValues()
{
    ++tellingPortValues;
    fromPorts.tell();
    --tellingPortValues;
}

// Stores where a port's data lives; null means unconnected. The tests run in port order, controls,
// latency, audio inputs, audio outputs, notify, meters, and each relies on the ones before it
// having failed.
void Instance::connect (uint32_t port, void* data)
{
    // Compared as unsigned before the cast to int, so that a huge index cannot turn negative and
    // pass.
    if (port >= static_cast<uint32_t> (ports.count()))
        return;
    const int index = static_cast<int> (port);
    if (index < ports.numControls)
        controls[static_cast<size_t> (index)] = static_cast<const float*> (data);
    else if (index == ports.latencyIndex)
        latency = static_cast<float*> (data);
    else if (index < ports.firstOutput())
        inputs[static_cast<size_t> (index - ports.firstInput())] = static_cast<const float*> (data);
    else if (index < ports.notifyIndex())
        outputs[static_cast<size_t> (index - ports.firstOutput())] = static_cast<float*> (data);
    else if (index == ports.notifyIndex())
        notify = static_cast<LV2_Atom_Sequence*> (data);
    else
        meters[static_cast<size_t> (index - ports.firstMeter())] = static_cast<float*> (data);
}

void Instance::activate()
{
    // Only for an instance that was never asked to restore. The ports' values are applied and told
    // first, so that the product's hook starts from what the host has set.
    if (! restoredState && product().startedWithoutState != nullptr)
    {
        applyControls();
        tellPortValues();
        product().startedWithoutState (*processor);
    }
    processor->setRateAndBufferSizeDetails (rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    // Set after preparing, because run gives silence until this is true.
    active = true;
}

void Instance::deactivate()
{
    processor->releaseResources();
    active = false;
}

void Instance::applyControls()
{
    const auto& parameters = processor->getParameters();
    for (size_t i = 0; i < controls.size(); ++i)
    {
        if (controls[i] == nullptr)
            continue;
        const float value = *controls[i];
        // A parameter moved elsewhere keeps its value while its port stands still: with port and
        // applied both at 0.5, a change to 0.7 in the editor holds until the port moves. NaN and
        // infinity are ignored, leaving the last good value.
        if (value == applied[i] || ! std::isfinite (value))
            continue;
        applied[i] = value;
        // The parameter holds the value at once; its listeners are told away from the audio thread.
        fromPorts.set (static_cast<int> (i), toNormalised (*parameters.getUnchecked (static_cast<int> (i)), value));
    }
}

void Instance::run (uint32_t samples)
{
    // Done even when inactive: the host leaves its buffer's capacity in the size field, which has
    // to be replaced by a valid sequence.
    writeNotify();
    if (! active)
    {
        silenceOutputs (samples); // a host that runs before activating hears nothing
        return;
    }
    applyControls();
    // With a blockSize of 512, 1200 samples run as 512, 512 and 176. A run of 0 samples skips the
    // loop but still applies controls and updates latency and meters.
    for (int offset = 0; offset < static_cast<int> (samples);)
    {
        const int piece = std::min (blockSize, static_cast<int> (samples) - offset);
        process (offset, piece);
        offset += piece;
    }
    if (latency != nullptr)
        *latency = static_cast<float> (processor->getLatencySamples());
    for (size_t i = 0; i < meters.size(); ++i)
        if (meters[i] != nullptr)
            *meters[i] = product().meters[i].read (*processor);
    queueInlineDraw();
}

void Instance::queueInlineDraw() noexcept
{
    if (queueDraw == nullptr || product().inlineBars == nullptr)
        return;
    // A hundredth of a bar is less than a pixel of a mixer strip's picture.
    constexpr float kVisibleMove = 0.01f;
    float bars[InlineBars::kMaxBars] = {};
    const int count = std::clamp (product().inlineBars (*processor, bars), 0, InlineBars::kMaxBars);
    bool moved = false;
    // Compared with the bars at the last request, not the last run, so slow movement adds up: at
    // 0.004 a run, the third run asks for a picture.
    for (int b = 0; b < count; ++b)
        moved = moved || std::abs (bars[b] - queuedBars[b]) >= kVisibleMove;
    if (! moved)
        return;
    std::copy (bars, bars + count, queuedBars);
    queueDraw->queueDraw (queueDraw->handle);
}

// The surface belongs to inlinePicture, so the host must not free it, and the next call overwrites
// it. draw limits the count.
InlineSurface* Instance::renderInline (uint32_t width, uint32_t maxHeight) noexcept
{
    if (product().inlineBars == nullptr)
        return nullptr;
    float bars[InlineBars::kMaxBars] = {};
    const int count = product().inlineBars (*processor, bars);
    return inlinePicture.draw (bars, count, width, maxHeight);
}

void Instance::process (int offset, int samples)
{
    // An input a host leaves unconnected is silence; the host's buffers are never written.
    for (size_t c = 0; c < inputs.size(); ++c)
    {
        if (inputs[c] != nullptr)
            work.copyFrom (static_cast<int> (c), 0, inputs[c] + offset, samples);
        else
            work.clear (static_cast<int> (c), 0, samples);
    }
    // A view onto work rather than a copy, cut to this piece's length so that a short last piece
    // is not processed with stale samples behind it.
    juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), work.getNumChannels(), samples);
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);
    for (size_t c = 0; c < outputs.size(); ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::copy (outputs[c] + offset, work.getReadPointer (static_cast<int> (c)),
                                               samples);
}

void Instance::writeNotify()
{
    if (notify == nullptr || urids.sequence == 0)
        return;
    // The host sets the size to the room it gave; the port is left empty until the event fits.
    const uint32_t room = notify->atom.size;
    struct StateChangedEvent
    {
        LV2_Atom_Event event;
        LV2_Atom_Object_Body object;
    };
    notify->atom.type = urids.sequence;
    notify->atom.size = 0;
    // Too little room even for the sequence header leaves a size of 0.
    if (room < sizeof (LV2_Atom_Sequence_Body))
        return;
    notify->body = { 0, 0 };
    notify->atom.size = sizeof (LV2_Atom_Sequence_Body);
    // The header takes 8 bytes and the event 24, so 32 are needed. With less room the exchange is
    // not reached and the flag waits for a later run; with enough, it is read and cleared in one
    // step, so a change arriving meanwhile is kept for the next event.
    if (room < sizeof (LV2_Atom_Sequence_Body) + sizeof (StateChangedEvent) || ! stateChanged.exchange (false))
        return;
    auto* told = reinterpret_cast<StateChangedEvent*> (notify + 1);
    told->event.time.frames = 0;
    // The size counts only the object's body, as the event carries no properties; its type alone
    // is the message.
    told->event.body = { sizeof (LV2_Atom_Object_Body), urids.object };
    told->object = { 0, urids.stateChanged };
    notify->atom.size += sizeof (StateChangedEvent);
}

void Instance::silenceOutputs (uint32_t samples) noexcept
{
    for (auto* output : outputs)
        if (output != nullptr)
            std::fill (output, output + samples, 0.0f);
}

LV2_State_Status Instance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (urids.key == 0)
        return LV2_STATE_ERR_NO_FEATURE;
    tellPortValues(); // the saved values are the ones the processor holds
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    return store (handle, urids.key, blob.getData(), blob.getSize(), urids.chunkType,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Instance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    // Set before anything can fail, so even a refused restore keeps activate from calling the
    // product's hook.
    restoredState = true; // a host that restores keeps what the user chose
    if (urids.key == 0)
        return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    std::optional<juce::MemoryBlock> blob;
    // The current key comes first and the earlier text is asked for only when it is absent. A
    // wrong type under the key that was found ends the restore.
    if (const void* data = retrieve (handle, urids.key, &size, &type, &flags); data != nullptr)
    {
        if (type != urids.chunkType)
            return LV2_STATE_ERR_BAD_TYPE;
        blob.emplace (data, size);
    }
    else if (const void* text = retrieve (handle, urids.earlierKey, &size, &type, &flags); text != nullptr)
    {
        if (type != urids.stringType)
            return LV2_STATE_ERR_BAD_TYPE;
        blob = border::decodeLengthPrefixedBase64 (static_cast<const char*> (text), size);
    }
    else
        return LV2_STATE_ERR_NO_PROPERTY;

    // Checked here as the processor checks it, so that the host learns of a refusal.
    if (! blob.has_value() || blob->getSize() > static_cast<size_t> (std::numeric_limits<int>::max())
        || border::readXmlBlob (blob->getData(), static_cast<int> (blob->getSize()), product().stateRoot) == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    tellPortValues(); // the value tree compares what it restores with what it was last told
    // Reached only after the checks, so a refused blob leaves the processor's state as it was.
    processor->setStateInformation (blob->getData(), static_cast<int> (blob->getSize()));
    // The host restores the control ports from the same save; they apply on the next run.
    std::fill (applied.begin(), applied.end(), std::numeric_limits<float>::quiet_NaN());
    return LV2_STATE_SUCCESS;
}
} // namespace lv2
