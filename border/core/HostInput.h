#pragma once
// Bounds on what a host announces to a plug-in: the sample rates and block lengths we run at.
// Both plug-in formats refuse or cut what lies outside them before the processors see it.

#include <cmath>

namespace border
{
/** Sample rates the programme chain is built and tested for, in Hz. */
inline constexpr double kMinSampleRate = 8000.0, kMaxSampleRate = 768000.0;

inline bool runnableSampleRate (double rate) noexcept
{
    return std::isfinite (rate) && rate >= kMinSampleRate && rate <= kMaxSampleRate;
}

/** The longest block the plug-ins prepare for, in samples, in either format; longer host blocks
    run in pieces of it. The tone response's convolution costs in proportion to the length it is
    prepared for, so preparing for more buys nothing. */
inline constexpr int kMaxHostBlock = 8192;
} // namespace border
