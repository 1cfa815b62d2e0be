/*
 * Delays audio in place by writing each sample into a ring and reading back the one stored delay
 * samples earlier.
 */
#include "DelayRing.h"

void DelayRing::prepare (int maxDelay)
{
    // One slot beyond the longest delay, because the current sample needs a place as well.
    ring.setSize (kChannels, std::max (0, maxDelay) + 1);
    ring.clear();
    writePos = 0;
}

void DelayRing::process (float* const* channels, int numChannels, int n, int delay) noexcept
{
    const int length = ring.getNumSamples();
    if (n <= 0 || delay < 0 || delay >= length)
        return;

    const int w0 = writePos;
    for (int c = 0; c < std::min (numChannels, kChannels); ++c)
    {
        float* io = channels[c];
        float* stored = ring.getWritePointer (c);
        int w = w0;
        int r = w0 - delay < 0 ? w0 - delay + length : w0 - delay;
        for (int i = 0; i < n; ++i)
        {
            // Storing before reading makes a delay of 0 return the sample itself.
            stored[w] = io[i];
            io[i] = stored[r];
            if (++w == length)
                w = 0;
            if (++r == length)
                r = 0;
        }
    }
    writePos = (w0 + n) % length;
}
