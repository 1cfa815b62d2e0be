#pragma once
// Bounds on what a host announces to a plug-in: the sample rates and block lengths we run at.
// Both plug-in formats refuse or cut what lies outside them before the processors see it.

#include <cmath>

namespace state
{
/** Sample rates the programme chain is built and tested for, in Hz. */
inline constexpr double kMinSampleRate = 8000.0, kMaxSampleRate = 768000.0;

inline bool runnableSampleRate (double rate) noexcept
{
    return std::isfinite (rate) && rate >= kMinSampleRate && rate <= kMaxSampleRate;
}

/** The longest block the plug-ins prepare for, in samples; longer host blocks run in pieces. */
inline constexpr int kMaxHostBlock = 1 << 16;
} // namespace state
