#pragma once
// A component's saved VST3 state: the processor's own bytes, then a section saved projects have
// always carried after them: [int64 0][a value tree holding the bypass][int64 its length][magic].
// A host's stream is read whole and checked before the processor sees any of it.

#include "border/StateBlob.h"

#include <juce_core/juce_core.h>
#include <pluginterfaces/base/ibstream.h>

#include <optional>

namespace vst3
{
/** The section after the processor's part: a value tree of one flag, its length and a magic
    word; this is far beyond any saved. */
inline constexpr size_t kMaxTrailerBytes = 64 * 1024;
/** The longest stream that can be ours: the border's largest state blob and the section. */
inline constexpr size_t kMaxStateBytes = static_cast<size_t> (border::kMaxBlobBytes) + kMaxTrailerBytes;

/** Every byte of the host's stream from its start, or nothing when it cannot be read or is
    longer than kMaxStateBytes. */
std::optional<juce::MemoryBlock> readWhole (Steinberg::IBStream& stream);

struct SavedState
{
    juce::MemoryBlock processorPart;
    std::optional<bool> bypass; // none when the section is missing or in a form never saved
};

/** The state's parts, or nothing when a declared size lies outside the data, or when the
    processor's part is not a blob the processor reads (whole, within the saved-state bounds, no
    document type, one complete root named root: the check LV2 restores make). */
std::optional<SavedState> readState (const juce::MemoryBlock& state, const char* root);

/** The component's state for the processor's part and the bypass. */
juce::MemoryBlock writeState (const juce::MemoryBlock& processorPart, bool bypass);
} // namespace vst3
