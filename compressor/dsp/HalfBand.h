#pragma once
// Twice the rate and back through half-band FIR filters, as polyphase filters: a half-band
// filter's taps are zero at every other place but the centre, so each output phase is either a
// symmetric sum over one input phase or the centre tap times a delayed sample. Only those taps
// are computed, a vector of outputs at a time; the inputs wait in a line per channel that moves
// once per call, never per sample. Plain C++; the filters come from whoever prepares it.

#include "InputLines.h"

#include <vector>

namespace a8526
{
/** One half-band filter in polyphase form. */
class HalfBandPhases
{
public:
    /** taps: the whole symmetric filter, of length 4k + 3 with its centre at 2k + 1; scaled by
        gain (2 for the upsampler, which puts a zero between input samples). */
    void set (const std::vector<float>& taps, float gain);

    int centre() const noexcept { return span; }
    int pairCount() const noexcept { return count; }
    const float* pairTaps() const noexcept { return pairs.data(); }
    float centreTap() const noexcept { return centreGain; }

private:
    std::vector<float> pairs; // taps 0, 2, 4 … before the centre, each standing for its mirror too,
                              // then zeros to a whole number of vectors
    float centreGain = 0.0f;
    int span = 0, count = 0;
};

/** Up to twice the rate: n inputs become 2n outputs per channel. Latency: the filter's centre, at
    the doubled rate. */
class Upsampler2x
{
public:
    void prepare (const std::vector<float>& halfBand, int channels, int maxLength);
    void reset() noexcept { inputs.reset(); }
    /** in[c] holds n samples, out[c] room for 2n; a channel whose input is null is passed over
        and its line waits. Audio thread; allocates nothing. */
    void process (const float* const* in, float* const* out, int channels, int n) noexcept;
    int latency() const noexcept { return filter.centre(); }

private:
    HalfBandPhases filter;
    InputLines inputs;
};

/** Back down: 2n inputs become n outputs per channel. Latency: the filter's centre, at the
    doubled rate. */
class Downsampler2x
{
public:
    void prepare (const std::vector<float>& halfBand, int channels, int maxLength);
    void reset() noexcept;
    /** in[c] holds 2n samples, out[c] room for n. Audio thread; allocates nothing. */
    void process (const float* const* in, float* const* out, int channels, int n) noexcept;
    int latency() const noexcept { return filter.centre(); }

private:
    HalfBandPhases filter;
    InputLines evens, odds; // the two phases of the input
};
} // namespace a8526
