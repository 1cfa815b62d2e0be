/*
 * Carries changes between threads as one pending bit per parameter; several sets between two tells
 * merge into one message with the latest value.
 */
#include "HostValues.h"

namespace adapter
{
// The word count rounds up: 65 parameters need (65 + 63) / 64 = 2.
HostValues::HostValues (std::vector<juce::AudioProcessorParameter*> all)
    : parameters (std::move (all)),
      untold (std::make_unique<std::atomic<uint64_t>[]> ((parameters.size() + kBits - 1) / kBits))
{
}

void HostValues::set (int index, float normalised) noexcept
{
    auto& parameter = *parameters[static_cast<size_t> (index)];
    if (parameter.getValue() == normalised)
        return;
    parameter.setValue (normalised);
    // Raised after the value is stored, so whoever takes the bit sees that value; index 70 is bit
    // 6 of word 1.
    untold[static_cast<size_t> (index / kBits)].fetch_or (uint64_t{ 1 } << (index % kBits), std::memory_order_release);
}

void HostValues::tell()
{
    for (size_t word = 0; word * kBits < parameters.size(); ++word)
    {
        // Cleared before the values are read, so a set arriving meanwhile raises its bit again for
        // the next call.
        uint64_t bits = untold[word].exchange (0, std::memory_order_acquire);
        for (int bit = 0; bits != 0; ++bit, bits >>= 1)
            if ((bits & 1) != 0)
            {
                auto& parameter = *parameters[word * kBits + static_cast<size_t> (bit)];
                parameter.sendValueChangedMessageToListeners (parameter.getValue());
            }
    }
}
} // namespace adapter
