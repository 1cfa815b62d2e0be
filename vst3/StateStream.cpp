/*
 * Takes a saved state from the host's stream to a form that can be handed on in three steps.
 * readWhole drains the stream into memory under a size cap, checkedState parses that block from
 * its end backwards and returns it whole, cut down to the leading blob, or not at all, and
 * MemoryStream serves a block as a stream again. MemoryStream keeps a reference to the block and
 * copies nothing, so the block must outlive it and stay unchanged while it is read.
 */
#include "StateStream.h"

#include "border/StateBlob.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>

namespace vst3
{
namespace
{
using namespace Steinberg;

// The framework's trailer: [our state][int64 0][private value tree][int64 its length][magic].
constexpr const char kMagic[] = "JUCEPrivateData";
constexpr size_t kMagicBytes = sizeof (kMagic) - 1, kLengthBytes = sizeof (uint64_t);
constexpr size_t kReadPiece = 4096;

/** The private section in each form the framework writes: a value tree holding the bypass. */
bool frameworkWrites (const char* section, size_t length)
{
    // Bypass is the one property, so two serialised forms exist. Comparing bytes with both means
    // the incoming section never has to be parsed.
    for (const bool bypass : { false, true })
    {
        juce::ValueTree privateData (kMagic);
        privateData.setProperty ("Bypass", bypass, nullptr);
        juce::MemoryOutputStream form;
        privateData.writeToStream (form);
        if (form.getDataSize() == length && std::memcmp (form.getData(), section, length) == 0)
            return true;
    }
    return false;
}
} // namespace

std::optional<juce::MemoryBlock> readWhole (IBStream& stream)
{
    if (stream.seek (0, IBStream::kIBSeekSet, nullptr) != kResultOk)
        return std::nullopt;
    juce::MemoryBlock bytes;
    char piece[kReadPiece];
    for (;;)
    {
        // Starting from zero ends the loop when a failing read leaves the count untouched. An
        // empty stream gives an empty block, not nullopt.
        int32 got = 0;
        const tresult status = stream.read (piece, static_cast<int32> (kReadPiece), &got);
        if (got <= 0)
            break;
        // The cap is tested before the append, so the block never grows past kMaxStateBytes.
        if (got > static_cast<int32> (kReadPiece) || bytes.getSize() + static_cast<size_t> (got) > kMaxStateBytes)
            return std::nullopt;
        bytes.append (piece, static_cast<size_t> (got));
        // Bytes that arrive together with a failure status are kept, but nothing more is asked
        // for.
        if (status != kResultOk)
            break;
    }
    return bytes;
}

std::optional<juce::MemoryBlock> checkedState (const juce::MemoryBlock& state)
{
    const auto* bytes = static_cast<const char*> (state.getData());
    const size_t size = state.getSize();
    // The processor's part is a blob the processors read (the check an LV2 restore makes too).
    const auto sound = [bytes] (size_t ours)
    {
        // The size test comes first, so only a bounded length is narrowed to int.
        return ours <= static_cast<size_t> (border::kMaxBlobBytes)
            && border::readXmlBlob (bytes, static_cast<int> (ours), {}) != nullptr;
    };
    if (size < kMagicBytes + kLengthBytes || std::memcmp (bytes + size - kMagicBytes, kMagic, kMagicBytes) != 0)
        return sound (size) ? std::optional<juce::MemoryBlock> (state) : std::nullopt; // no private section

    uint64_t privateLength = 0;
    std::memcpy (&privateLength, bytes + size - kMagicBytes - kLengthBytes, kLengthBytes);
    // The length is stored little-endian.
    privateLength = juce::ByteOrder::swapIfBigEndian (privateLength);
    const size_t trailer = kMagicBytes + 2 * kLengthBytes;
    if (privateLength > size - trailer)
        return std::nullopt; // declares more than there is
    // With 1000 bytes and a private length of 40, the trailer is 15 + 16 = 31 and ours is 929: the
    // zero marker starts at 929, the private tree at 937, its length at 977 and the magic at 985.
    const size_t ours = size - trailer - static_cast<size_t> (privateLength);
    uint64_t marker = 0;
    std::memcpy (&marker, bytes + ours, kLengthBytes);
    if (marker != 0 || ! sound (ours))
        return std::nullopt;

    // A private section in any other form is dropped: the bypass keeps its value.
    if (frameworkWrites (bytes + ours + kLengthBytes, static_cast<size_t> (privateLength)))
        return state;
    // Cuts off the marker, length and magic too, so the result reads as a state without a private
    // section.
    return juce::MemoryBlock (bytes, ours);
}

tresult PLUGIN_API MemoryStream::read (void* buffer, int32 count, int32* done)
{
    const int64 size = static_cast<int64> (data.getSize());
    // At position 90 of 100, a request for 20 gives 10, and the next gives 0. Both return
    // kResultOk, so callers see the end only through done.
    const int64 n = count <= 0 || buffer == nullptr ? 0 : std::min<int64> (count, std::max<int64> (0, size - position));
    if (n > 0)
        std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, static_cast<size_t> (n));
    position += n;
    if (done != nullptr)
        *done = static_cast<int32> (n);
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void*, int32, int32*) { return kNotImplemented; }

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    const int64 size = static_cast<int64> (data.getSize());
    const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : size;
    // Tested before adding, so a huge offset cannot overflow. From position 40 of 100, kIBSeekCur
    // accepts -40 to 60; a refused seek leaves the position alone.
    if (pos < -base || pos > size - base)
        return kInvalidArgument;
    position = base + pos;
    if (result != nullptr)
        *result = position;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = position;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::getStreamSize (int64& size)
{
    size = static_cast<int64> (data.getSize());
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::setStreamSize (int64) { return kNotImplemented; }

tresult PLUGIN_API MemoryStream::queryInterface (const TUID wanted, void** obj)
{
    // Both bases derive from FUnknown, so the cast has to choose one of them.
    if (is<FUnknown> (wanted) || is<IBStream> (wanted))
        *obj = static_cast<IBStream*> (this);
    else if (is<ISizeableStream> (wanted))
        *obj = static_cast<ISizeableStream*> (this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }
    return kResultOk;
}
} // namespace vst3
