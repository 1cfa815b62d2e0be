#include "Convolver.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "compressor/dsp/Convolver.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cassert>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace a8526::convolver::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

/** out[i] += Σ reversed[k] × x[i − taps + 1 + k], k < taps (a multiple of 16): four vectors of
    outputs at a time share each tap, so that no sum waits on the one before it. */
void DirectAdd (const float* x, const float* reversed, int taps, float* out, int n)
{
    const hn::ScalableTag<float> d;
    const int lanes = static_cast<int> (hn::Lanes (d));
    const float* first = x - taps + 1;
    int i = 0;
    for (; i + 4 * lanes <= n; i += 4 * lanes)
    {
        auto a = hn::LoadU (d, out + i), b = hn::LoadU (d, out + i + lanes), c = hn::LoadU (d, out + i + 2 * lanes),
             e = hn::LoadU (d, out + i + 3 * lanes);
        for (int k = 0; k < taps; ++k)
        {
            const auto tap = hn::Set (d, reversed[k]);
            const float* p = first + i + k;
            a = hn::MulAdd (tap, hn::LoadU (d, p), a);
            b = hn::MulAdd (tap, hn::LoadU (d, p + lanes), b);
            c = hn::MulAdd (tap, hn::LoadU (d, p + 2 * lanes), c);
            e = hn::MulAdd (tap, hn::LoadU (d, p + 3 * lanes), e);
        }
        hn::StoreU (a, d, out + i);
        hn::StoreU (b, d, out + i + lanes);
        hn::StoreU (c, d, out + i + 2 * lanes);
        hn::StoreU (e, d, out + i + 3 * lanes);
    }
    // The rest one output at a time, as a dot product over the taps.
    const hn::CappedTag<float, 16> dt;
    const int tapLanes = static_cast<int> (hn::Lanes (dt));
    for (; i < n; ++i)
    {
        auto a = hn::Zero (dt), b = hn::Zero (dt);
        const float* p = first + i;
        for (int k = 0; k < taps; k += 2 * tapLanes)
        {
            a = hn::MulAdd (hn::LoadU (dt, reversed + k), hn::LoadU (dt, p + k), a);
            b = hn::MulAdd (hn::LoadU (dt, reversed + k + tapLanes), hn::LoadU (dt, p + k + tapLanes), b);
        }
        out[i] += hn::GetLane (hn::SumOfLanes (dt, hn::Add (a, b)));
    }
}

/** Interleaved bins (count complex values) into split re and im. */
void Split (const float* bins, float* re, float* im, int count)
{
    const hn::ScalableTag<float> d;
    for (int i = 0; i < count; i += static_cast<int> (hn::Lanes (d)))
    {
        hn::Vec<decltype (d)> r, m;
        hn::LoadInterleaved2 (d, bins + 2 * i, r, m);
        hn::StoreU (r, d, re + i);
        hn::StoreU (m, d, im + i);
    }
}

/** Split re and im back into interleaved bins; im may be null for zeros. */
void Join (const float* re, const float* im, float* bins, int count)
{
    const hn::ScalableTag<float> d;
    for (int i = 0; i < count; i += static_cast<int> (hn::Lanes (d)))
        hn::StoreInterleaved2 (hn::LoadU (d, re + i), im != nullptr ? hn::LoadU (d, im + i) : hn::Zero (d), d,
                               bins + 2 * i);
}

/** re += the real parts of count interleaved values, im += their imaginary parts (im may be null). */
void AddSplit (const float* values, float* re, float* im, int count)
{
    const hn::ScalableTag<float> d;
    for (int i = 0; i < count; i += static_cast<int> (hn::Lanes (d)))
    {
        hn::Vec<decltype (d)> r, m;
        hn::LoadInterleaved2 (d, values + 2 * i, r, m);
        hn::StoreU (hn::Add (hn::LoadU (d, re + i), r), d, re + i);
        if (im != nullptr)
            hn::StoreU (hn::Add (hn::LoadU (d, im + i), m), d, im + i);
    }
}

/** bins = Σ x_k × h_k over the partitions, as interleaved complex values: x_k is the input
    partition k places before the newest (a ring of spectra), h_k the response's partition k, each
    spectrum `count` re then `count` im. The sums stay in registers across the partitions. */
void MultiplyAccumulate (const float* history, int newest, const float* response, int partitions, int count,
                         float* bins)
{
    const hn::ScalableTag<float> d;
    const auto spectrum = static_cast<size_t> (2 * count);
    for (int i = 0; i < count; i += static_cast<int> (hn::Lanes (d)))
    {
        auto re = hn::Zero (d), im = hn::Zero (d);
        int slot = newest;
        for (int k = 0; k < partitions; ++k)
        {
            const float* x = history + static_cast<size_t> (slot) * spectrum + i;
            const float* h = response + static_cast<size_t> (k) * spectrum + i;
            const auto a = hn::LoadU (d, x), b = hn::LoadU (d, x + count);
            const auto c = hn::LoadU (d, h), e = hn::LoadU (d, h + count);
            re = hn::MulAdd (a, c, hn::NegMulAdd (b, e, re));
            im = hn::MulAdd (a, e, hn::MulAdd (b, c, im));
            slot = slot == 0 ? partitions - 1 : slot - 1;
        }
        hn::StoreInterleaved2 (re, im, d, bins + 2 * i);
    }
}
} // namespace a8526::convolver::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace a8526
{
namespace convolver
{
HWY_EXPORT (DirectAdd);
HWY_EXPORT (Split);
HWY_EXPORT (Join);
HWY_EXPORT (MultiplyAccumulate);
HWY_EXPORT (AddSplit);
} // namespace convolver

namespace
{
// The partition lengths, shortest first: the first is also the direct filter's length; each
// segment runs until the next one's length, the last to the response's end. Short partitions keep
// the work of a short call small, long ones keep the work per sample small over most taps.
constexpr int kPartitionLengths[] = { 64, 512, 4096 };
constexpr int kDirectTaps = kPartitionLengths[0];
// Bins and taps are padded to a whole number of the widest vectors.
constexpr int kVectorFloats = 16;

int padded (int n, int multiple) { return (n + multiple - 1) / multiple * multiple; }
} // namespace

bool Convolver::prepare (const float* response, int taps, int channels)
{
    assert (channels <= kMaxChannels);
    ready = false;
    channelCount = channels;
    directTaps = std::min (taps, kDirectTaps);
    direct.assign (static_cast<size_t> (padded (directTaps, 2 * kVectorFloats)), 0.0f);
    std::reverse_copy (response, response + directTaps, direct.end() - directTaps);
    directTaps = static_cast<int> (direct.size());

    segments.clear();
    segments.reserve (std::size (kPartitionLengths));
    int longest = 1;
    for (size_t i = 0; i < std::size (kPartitionLengths) && kPartitionLengths[i] < taps; ++i)
    {
        const int end = i + 1 < std::size (kPartitionLengths) ? std::min (taps, kPartitionLengths[i + 1]) : taps;
        if (! prepareSegment (segments.emplace_back(), response, taps, kPartitionLengths[i], end))
        {
            segments.clear();
            return false;
        }
        longest = kPartitionLengths[i];
    }

    kept = std::max (2 * longest, directTaps);
    int ringLength = 1;
    while (ringLength < 2 * taps)
        ringLength *= 2;
    ringMask = ringLength - 1;
    inputs.prepare (channels, kept, kDirectTaps);
    for (int c = 0; c < kMaxChannels; ++c)
        ring[c].assign (c < channels ? static_cast<size_t> (ringLength) : 0u, 0.0f);
    const auto values = static_cast<size_t> (2 * longest); // a transform's complex values
    frame = fftwFloats (2 * values);
    bins = fftwFloats (2 * values);
    reset();
    ready = true;
    return true;
}

bool Convolver::prepareSegment (Segment& s, const float* response, int taps, int length, int end)
{
    s.length = length;
    s.partitions = (end - length + length - 1) / length;
    s.plan = fftPlan (2 * length);
    if (s.plan == nullptr)
        return false;
    const auto spectrum = static_cast<size_t> (4 * length);
    s.response = fftwFloats (spectrum * static_cast<size_t> (s.partitions));
    s.history = fftwFloats (spectrum * static_cast<size_t> (s.partitions));

    // Each partition's taps, zero-padded to twice its length and scaled by the inverse
    // transform's 1 / size, as a complex signal with no imaginary part.
    auto partTaps = fftwFloats (static_cast<size_t> (2 * length));
    auto values = fftwFloats (spectrum), partBins = fftwFloats (spectrum);
    const float scale = 1.0f / static_cast<float> (2 * length);
    for (int k = 0; k < s.partitions; ++k)
    {
        std::fill (partTaps.get(), partTaps.get() + 2 * length, 0.0f);
        const int first = (k + 1) * length, count = std::min (length, std::min (end, taps) - first);
        for (int i = 0; i < count; ++i)
            partTaps[static_cast<size_t> (i)] = response[first + i] * scale;
        HWY_DYNAMIC_DISPATCH (convolver::Join) (partTaps.get(), nullptr, values.get(), 2 * length);
        s.plan->toBins (values.get(), partBins.get());
        float* re = s.response.get() + static_cast<size_t> (k) * spectrum;
        HWY_DYNAMIC_DISPATCH (convolver::Split) (partBins.get(), re, re + 2 * length, 2 * length);
    }
    return true;
}

void Convolver::reset() noexcept
{
    inputs.reset();
    for (int c = 0; c < channelCount; ++c)
        std::fill (ring[c].begin(), ring[c].end(), 0.0f);
    for (auto& s : segments)
    {
        std::fill (s.history.get(), s.history.get() + 4 * s.length * s.partitions, 0.0f);
        s.newest = 0;
    }
    // As though the instance had heard silence for a while: its partitions complete in other
    // calls than those of the instances beside it, and silence leaves no trace in the output.
    time = stagger.offset (kDirectTaps);
}

void Convolver::process (float* const* io, int channels, int n) noexcept
{
    if (! ready)
        return;
    assert (channels <= channelCount);
    // Chunks end where the shortest partitions end, so that every whole partition's share is in
    // the ring before its first output is due.
    for (int done = 0; done < n;)
    {
        const int step = std::min (n - done, kDirectTaps - static_cast<int> (time % kDirectTaps));
        processChunk (io, channels, done, step);
        done += step;
    }
}

void Convolver::processChunk (float* const* io, int channels, int offset, int n) noexcept
{
    for (int c = 0; c < channels; ++c)
    {
        float* x = inputs.line (c) + kept;
        float* out = io[c] + offset;
        std::copy_n (out, n, x);
        // A chunk stays within one of the shortest partitions, so its outputs never wrap the ring.
        float* due = ring[c].data() + (time & ringMask);
        std::copy_n (due, n, out);
        std::fill_n (due, n, 0.0f);
        HWY_DYNAMIC_DISPATCH (convolver::DirectAdd) (x, direct.data(), directTaps, out, n);
        inputs.advance (c, n);
    }
    time += n;
    for (auto& s : segments)
        if (time % s.length == 0)
            runSegment (s, channels);
}

void Convolver::runSegment (Segment& s, int channels) noexcept
{
    // The last two partitions of input, both channels in one complex signal, and the newer
    // partition's share through every partition of the response (overlap-save: the first half
    // of the result wraps around and is dropped).
    const int length = s.length, values = 2 * length, slot = (s.newest + 1) % s.partitions;
    const auto spectrum = static_cast<size_t> (2 * values);
    const float* left = inputs.line (0) + kept - values;
    const float* right = channels > 1 ? inputs.line (1) + kept - values : nullptr;
    HWY_DYNAMIC_DISPATCH (convolver::Join) (left, right, frame.get(), values);
    s.plan->toBins (frame.get(), bins.get());
    float* newest = s.history.get() + static_cast<size_t> (slot) * spectrum;
    HWY_DYNAMIC_DISPATCH (convolver::Split) (bins.get(), newest, newest + values, values);

    HWY_DYNAMIC_DISPATCH (convolver::MultiplyAccumulate)
    (s.history.get(), slot, s.response.get(), s.partitions, values, bins.get());
    s.plan->fromBins (bins.get(), frame.get());

    // Outputs of the inputs [time − length, time), delayed by where the segment begins (its
    // partition length): a whole partition that never wraps, as the ring's length is a multiple.
    const auto first = static_cast<size_t> (time & ringMask);
    HWY_DYNAMIC_DISPATCH (convolver::AddSplit)
    (frame.get() + values, ring[0].data() + first, channels > 1 ? ring[1].data() + first : nullptr, length);
    s.newest = slot;
}
} // namespace a8526
#endif
