/*
 * Paints a stack of horizontal bars into a pixel buffer made beforehand and returns a surface that
 * points into it. The size is cut to the buffer's limits before a pixel is written, and the next
 * drawing overwrites both pixels and surface.
 */
#include "InlineDisplay.h"

#include <algorithm>
#include <cmath>

namespace lv2
{
namespace
{
// The window's colours: its background, a bar's empty track, the bars (the window's accent).
constexpr uint32_t kBackground = 0xff131416, kTrack = 0xff26282c, kBar = 0xffcbb8ff;
} // namespace

InlineSurface* InlineBars::draw (const float* fractions, int count, uint32_t width, uint32_t maxHeight) noexcept
{
    const int w = static_cast<int> (std::min<uint32_t> (width, kMaxWidth));
    count = std::clamp (count, 0, kMaxBars);
    // Four bars want 6 + 24 + 9 = 39 rows; none at all still want the 6 rows of margin.
    const int wanted = 2 * kMargin + count * kBarHeight + std::max (0, count - 1) * kGap;
    const int h = std::min (wanted, static_cast<int> (std::min<uint32_t> (maxHeight, kMaxHeight)));
    if (w <= 2 * kMargin || h <= 0 || pixels.empty())
        return nullptr;
    std::fill (pixels.begin(), pixels.begin() + w * h, kBackground);
    for (int b = 0; b < count; ++b)
    {
        const int top = kMargin + b * (kBarHeight + kGap);
        const float f = std::isfinite (fractions[b]) ? std::clamp (fractions[b], 0.0f, 1.0f) : 0.0f;
        // With w 106 and f 0.5 this is 3 + 50 = 53, so columns 3 to 52 are filled.
        const int filled = kMargin + static_cast<int> (std::lround (f * static_cast<float> (w - 2 * kMargin)));
        for (int y = top; y < std::min (top + kBarHeight, h); ++y)
            for (int x = kMargin; x < w - kMargin; ++x)
                pixels[static_cast<size_t> (y * w + x)] = x < filled ? kBar : kTrack;
    }
    surface = { reinterpret_cast<unsigned char*> (pixels.data()), w, h, w * static_cast<int> (sizeof (uint32_t)) };
    return &surface;
}
} // namespace lv2
