#pragma once
// Ardour's inline display: a small picture the host draws in its mixer strip, which the plug-in
// renders when asked. The URIs and structures are Ardour's (no Debian package ships them as a
// header); the picture is Cairo's ARGB32, premultiplied, in the machine's byte order.

#include <lv2/core/lv2.h>

#include <cstdint>
#include <vector>

namespace lv2
{
inline constexpr const char* kInlineDisplayInterface = "http://harrisonconsoles.com/lv2/inlinedisplay#interface";
inline constexpr const char* kInlineDisplayQueueDraw = "http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw";

struct InlineSurface
{
    unsigned char* data;
    int width, height, stride;
};

struct InlineDisplayInterface
{
    InlineSurface* (*render) (LV2_Handle instance, uint32_t width, uint32_t maxHeight);
};

/** The host's feature: asks it to render again soon. Real-time safe, from run(). */
struct InlineQueueDraw
{
    void* handle;
    void (*queueDraw) (void* handle);
};

/** Horizontal bars, one under the other, each filled from the left to its fraction (0..1), in
    pixels made once at their largest size: drawing allocates and locks nothing. */
class InlineBars
{
public:
    static constexpr int kMaxWidth = 512, kMaxBars = 4;
    static constexpr int kBarHeight = 6, kGap = 3, kMargin = 3;
    static constexpr int kMaxHeight = 2 * kMargin + kMaxBars * kBarHeight + (kMaxBars - 1) * kGap;

    /** Pixels for a picture only where one is drawn. */
    explicit InlineBars (bool drawn) : pixels (drawn ? kMaxWidth * kMaxHeight : 0) {}

    /** The picture for a host that offers width pixels and at most maxHeight; null for a size of
        nothing. */
    InlineSurface* draw (const float* fractions, int count, uint32_t width, uint32_t maxHeight) noexcept;

private:
    std::vector<uint32_t> pixels;
    InlineSurface surface{};
};
} // namespace lv2
