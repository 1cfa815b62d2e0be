#pragma once
// A saved VST3 state as the host hands it over, read whole and checked before the framework's
// wrapper sees it. The wrapper trusts the size fields of the section it appends to our state
// (a private value tree, its length and a magic word), so a damaged field would make it read
// outside the data or allocate without bound.

#include "ComObject.h"

#include "border/StateBlob.h"

#include <juce_core/juce_core.h>
#include <pluginterfaces/base/ibstream.h>

#include <optional>

namespace vst3
{
/** The framework's section after our part: a private value tree of a few flags, its length and a
    magic word; this is far beyond any it writes. */
inline constexpr size_t kMaxFrameworkSectionBytes = 64 * 1024;
/** The longest stream that can be ours: the border's largest state blob and the framework's
    section. */
inline constexpr size_t kMaxStateBytes = static_cast<size_t> (border::kMaxBlobBytes) + kMaxFrameworkSectionBytes;

/** Every byte of the host's stream from its start, or nothing when it cannot be read or is
    longer than kMaxStateBytes. */
std::optional<juce::MemoryBlock> readWhole (Steinberg::IBStream& stream);

/** The state with the framework's private section checked: the processor's part as it is, and
    the private section only in a form the framework writes itself. Nothing when a declared size
    lies outside the data, or when the processor's part is not a blob the processors read
    (whole, within the saved-state bounds, no document type, one complete root: the check LV2
    restores make). */
std::optional<juce::MemoryBlock> checkedState (const juce::MemoryBlock& state);

/** A read-only stream over bytes the entry point holds, for the framework's wrapper. */
class MemoryStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    explicit MemoryStream (const juce::MemoryBlock& bytes) : data (bytes) {}

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 count, Steinberg::int32* done) override;
    Steinberg::tresult PLUGIN_API write (void*, Steinberg::int32, Steinberg::int32*) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;
    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64) override;

    // Lives on the stack of one call; the wrapper takes and drops references within it.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    const juce::MemoryBlock& data;
    Steinberg::int64 position = 0;
};
} // namespace vst3
