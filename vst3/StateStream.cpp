/*
 * Reads and writes a component's state as the processor's part followed by a bypass section. A
 * restore first gathers the stream with readWhole, then readState works backwards from the magic
 * word at the end to find where the processor's part stops. writeState produces the same layout,
 * so the two must change together.
 */
#include "StateStream.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>

namespace vst3
{
namespace
{
using namespace Steinberg;

constexpr const char kMagic[] = "JUCEPrivateData"; // what saved projects carry: kept as it is
// The terminating zero is not saved: the magic word is 15 bytes.
constexpr size_t kMagicBytes = sizeof (kMagic) - 1, kLengthBytes = sizeof (uint64_t);
constexpr size_t kReadPiece = 4096;

/** The bypass section's value tree, as saved. */
juce::MemoryBlock bypassSection (bool bypass)
{
    juce::ValueTree section (kMagic);
    section.setProperty ("Bypass", bypass, nullptr);
    juce::MemoryOutputStream form;
    section.writeToStream (form);
    return form.getMemoryBlock();
}

/** The bypass a section holds, when it is in a form saved (only those are read: a value tree's
    parser is not handed what a host makes up). */
std::optional<bool> bypassIn (const char* section, size_t length)
{
    // Instead of parsing the section, both possible forms are written afresh and compared byte for
    // byte. A change to what bypassSection writes would make earlier saved sections unrecognised.
    for (const bool bypass : { false, true })
        if (const auto form = bypassSection (bypass);
            form.getSize() == length && std::memcmp (form.getData(), section, length) == 0)
            return bypass;
    return std::nullopt;
}
} // namespace

// Rewinds first, so the result does not depend on where the host left the stream. An empty stream
// gives an empty block, not a failure.
std::optional<juce::MemoryBlock> readWhole (IBStream& stream)
{
    if (stream.seek (0, IBStream::kIBSeekSet, nullptr) != kResultOk)
        return std::nullopt;
    juce::MemoryBlock bytes;
    char piece[kReadPiece];
    for (;;)
    {
        int32 got = 0;
        const tresult status = stream.read (piece, static_cast<int32> (kReadPiece), &got);
        // Reading nothing is the normal end of the stream, whatever the status says.
        if (got <= 0)
            break;
        // Checked before appending: a count larger than the buffer is refused, and the total
        // cannot pass kMaxStateBytes.
        if (got > static_cast<int32> (kReadPiece) || bytes.getSize() + static_cast<size_t> (got) > kMaxStateBytes)
            return std::nullopt;
        bytes.append (piece, static_cast<size_t> (got));
        // Bytes that arrive with a failing status are kept, but no further read is tried.
        if (status != kResultOk)
            break;
    }
    return bytes;
}

std::optional<SavedState> readState (const juce::MemoryBlock& state, const char* root)
{
    const auto* bytes = static_cast<const char*> (state.getData());
    const size_t size = state.getSize();
    const auto sound = [bytes, root] (size_t ours)
    {
        // The size is compared first, so the cast to int cannot overflow.
        return ours <= static_cast<size_t> (border::kMaxBlobBytes)
            && border::readXmlBlob (bytes, static_cast<int> (ours), root) != nullptr;
    };
    // Without the magic word at the end, the whole state is taken as the processor's part and the
    // bypass is left unset.
    if (size < kMagicBytes + kLengthBytes || std::memcmp (bytes + size - kMagicBytes, kMagic, kMagicBytes) != 0)
        return sound (size) ? std::optional<SavedState> (SavedState{ state, std::nullopt }) : std::nullopt;

    uint64_t sectionLength = 0;
    // Copied rather than read through a pointer, since the length may lie at any alignment. It is
    // stored little-endian.
    std::memcpy (&sectionLength, bytes + size - kMagicBytes - kLengthBytes, kLengthBytes);
    sectionLength = juce::ByteOrder::swapIfBigEndian (sectionLength);
    const size_t trailer = kMagicBytes + 2 * kLengthBytes;
    // The first test keeps size - trailer from wrapping below zero, and the second keeps the
    // section inside the data.
    if (size < trailer || sectionLength > size - trailer)
        return std::nullopt; // declares more than there is
    // For 200 bytes with a section of 50, the trailer is 15 + 2 * 8 = 31, so the processor's part
    // is 119 bytes. The zero marker starts at 119, the section at 127, its length at 177 and the
    // magic word at 185.
    const size_t ours = size - trailer - static_cast<size_t> (sectionLength);
    uint64_t marker = 0;
    std::memcpy (&marker, bytes + ours, kLengthBytes);
    if (marker != 0 || ! sound (ours))
        return std::nullopt;
    // A section in an unknown form only leaves the bypass empty; the processor's part is still
    // returned.
    return SavedState{ juce::MemoryBlock (bytes, ours), bypassIn (bytes + ours + kLengthBytes, sectionLength) };
}

juce::MemoryBlock writeState (const juce::MemoryBlock& processorPart, bool bypass)
{
    juce::MemoryOutputStream out;
    out.write (processorPart.getData(), processorPart.getSize());
    const auto section = bypassSection (bypass);
    out.writeInt64 (0);
    out.write (section.getData(), section.getSize());
    // The length covers the section alone, not the marker before it, and stands after the section
    // so that readState can find it from the end.
    out.writeInt64 (static_cast<juce::int64> (section.getSize()));
    out.write (kMagic, kMagicBytes);
    return out.getMemoryBlock();
}
} // namespace vst3
