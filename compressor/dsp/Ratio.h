#pragma once
// The ratio knob's scale, shared by its value text and the gain computer.

#include <algorithm>
#include <array>
#include <limits>

namespace a8526
{
/** Ratios at the knob positions 0, 1/8 … 1; the last entry stands for the limiter end. */
inline constexpr std::array<double, 9> kRatioMarks{ 1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 10.0, 20.0, 1e9 };

/** The ratio the knob's last mark stands for. */
inline constexpr double kLimiting = std::numeric_limits<double>::infinity();

/** Knob position of the first mark at or above a ratio; kLimiting gives the limiter end. */
inline constexpr double markPosition (double ratio) noexcept
{
    for (std::size_t i = 0; i + 1 < kRatioMarks.size(); ++i)
        if (kRatioMarks[i] >= ratio)
            return static_cast<double> (i) / static_cast<double> (kRatioMarks.size() - 1);
    return 1.0;
}

/** Fraction of the overshoot above threshold that is removed, for a knob position (0..1); a
    position outside that range, or not a number, counts as the nearer end (NaN as 1:1). */
inline double ratioSlope (double position) noexcept
{
    const double a = position > 0.0 ? std::min (position, 1.0) * 8.0 : 0.0;
    const int i = std::min (static_cast<int> (a), 7);
    const double lo = 1.0 - 1.0 / kRatioMarks[static_cast<std::size_t> (i)];
    const double hi = 1.0 - 1.0 / kRatioMarks[static_cast<std::size_t> (i + 1)];
    return lo + (hi - lo) * (a - i);
}
} // namespace a8526
