#pragma once
// Whether the host still runs a processor, as its window's refresh timer sees it. A host that
// stops calling the processor (transport stopped, track disabled) leaves its meter values where
// the last block put them; the window shows its meters at rest instead once the processor's count
// of processed blocks has stood still for a given number of refreshes. Message thread.

#include <algorithm>
#include <cstdint>

namespace ui
{
class HostActivity
{
public:
    /** restTicks: refreshes without a new block after which the host counts as stopped. */
    explicit HostActivity (int restTicks) : restAfter (restTicks) {}

    /** Called once per refresh with the processor's block count; false while the host stands still. */
    bool running (uint32_t blocks) noexcept
    {
        stillFor = blocks == lastBlocks ? std::min (stillFor + 1, restAfter) : 0;
        lastBlocks = blocks;
        return stillFor < restAfter;
    }

    /** Refreshes in about half a second at a refresh period in ms: long enough for any host's block. */
    static constexpr int ticksForHalfASecond (int refreshMs) { return (500 + refreshMs - 1) / refreshMs; }

private:
    const int restAfter;
    int stillFor = 0;
    uint32_t lastBlocks = 0;
};
} // namespace ui
