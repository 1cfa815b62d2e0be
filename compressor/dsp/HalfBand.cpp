#include "HalfBand.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "compressor/dsp/HalfBand.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cassert>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace a8526::halfband::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

/** The symmetric sum for the outputs at x: Σ c[j] × (x[j] + x[span − j]). Two partial sums halve
    the chain of dependent adds. */
template <class D> HWY_INLINE hn::Vec<D> PairSum (D d, const float* x, const float* c, int count, int span)
{
    auto a = hn::Zero (d), b = hn::Zero (d);
    int j = 0;
    for (; j + 1 < count; j += 2)
    {
        a = hn::MulAdd (hn::Set (d, c[j]), hn::Add (hn::LoadU (d, x + j), hn::LoadU (d, x + span - j)), a);
        b = hn::MulAdd (hn::Set (d, c[j + 1]), hn::Add (hn::LoadU (d, x + j + 1), hn::LoadU (d, x + span - j - 1)), b);
    }
    if (j < count)
        a = hn::MulAdd (hn::Set (d, c[j]), hn::Add (hn::LoadU (d, x + j), hn::LoadU (d, x + span - j)), a);
    return hn::Add (a, b);
}

/** The same sum for a single output, over the pairs at once: count padded to whole vectors with
    zero taps, the mirrored inputs loaded backwards. */
HWY_INLINE float PairSumOne (const float* x, const float* c, int count, int span)
{
    const hn::ScalableTag<float> d;
    const int lanes = static_cast<int> (hn::Lanes (d));
    auto a = hn::Zero (d);
    for (int j = 0; j < count; j += lanes)
        a = hn::MulAdd (hn::LoadU (d, c + j),
                        hn::Add (hn::LoadU (d, x + j), hn::Reverse (d, hn::LoadU (d, x + span - j - lanes + 1))), a);
    return hn::GetLane (hn::SumOfLanes (d, a));
}

/** Runs vector over whole vectors of outputs, then one over the single outputs left. */
template <typename Vector, typename One> HWY_INLINE void ForOutputs (int n, Vector vector, One one)
{
    const hn::ScalableTag<float> d;
    const int lanes = static_cast<int> (hn::Lanes (d));
    int i = 0;
    for (; i + lanes <= n; i += lanes)
        vector (d, i);
    for (; i < n; ++i)
        one (i);
}

void Upsample (const float* line, const float* c, int count, int span, float centre, int centreAt, float* out, int n)
{
    ForOutputs (
        n,
        [&] (auto d, int i)
        {
            const auto even = PairSum (d, line + i, c, count, span);
            const auto odd = hn::Mul (hn::Set (d, centre), hn::LoadU (d, line + i + centreAt));
            hn::StoreInterleaved2 (even, odd, d, out + 2 * i);
        },
        [&] (int i)
        {
            out[2 * i] = PairSumOne (line + i, c, count, span);
            out[2 * i + 1] = centre * line[i + centreAt];
        });
}

void Deinterleave (const float* in, float* evens, float* odds, int n)
{
    ForOutputs (
        n,
        [&] (auto d, int i)
        {
            hn::Vec<decltype (d)> even, odd;
            hn::LoadInterleaved2 (d, in + 2 * i, even, odd);
            hn::StoreU (even, d, evens + i);
            hn::StoreU (odd, d, odds + i);
        },
        [&] (int i)
        {
            evens[i] = in[2 * i];
            odds[i] = in[2 * i + 1];
        });
}

void Downsample (const float* evens, const float* odds, const float* c, int count, int span, float centre, float* out,
                 int n)
{
    ForOutputs (
        n,
        [&] (auto d, int i)
        {
            const auto sum = PairSum (d, evens + i, c, count, span);
            hn::StoreU (hn::MulAdd (hn::Set (d, centre), hn::LoadU (d, odds + i), sum), d, out + i);
        },
        [&] (int i) { out[i] = centre * odds[i] + PairSumOne (evens + i, c, count, span); });
}
} // namespace a8526::halfband::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace a8526
{
namespace halfband
{
HWY_EXPORT (Upsample);
HWY_EXPORT (Deinterleave);
HWY_EXPORT (Downsample);
} // namespace halfband

namespace
{
// The taps are padded with zeros to a whole number of the widest vectors.
constexpr std::size_t kVectorFloats = 16;
} // namespace

void HalfBandPhases::set (const std::vector<float>& taps, float gain)
{
    const int length = static_cast<int> (taps.size());
    assert (length % 4 == 3);
    span = length / 2;
    centreGain = gain * taps[static_cast<std::size_t> (span)];
    pairs.clear();
    for (int k = 0; k < span; k += 2)
        pairs.push_back (gain * taps[static_cast<std::size_t> (k)]);
    count = static_cast<int> (pairs.size());
    pairs.resize ((pairs.size() + kVectorFloats - 1) / kVectorFloats * kVectorFloats, 0.0f);
}

void Upsampler2x::prepare (const std::vector<float>& halfBand, int channels, int maxLength)
{
    filter.set (halfBand, 2.0f);
    inputs.prepare (channels, filter.centre(), maxLength);
}

void Upsampler2x::process (const float* const* in, float* const* out, int channels, int n) noexcept
{
    // Even outputs: the pairs over the inputs; odd outputs: the centre tap on the input half the
    // filter's span back.
    const int span = filter.centre(), centreAt = span - span / 2;
    for (int c = 0; c < channels; ++c)
    {
        if (in[c] == nullptr)
            continue;
        float* line = inputs.line (c);
        std::copy_n (in[c], n, line + span);
        HWY_DYNAMIC_DISPATCH (halfband::Upsample)
        (line, filter.pairTaps(), filter.pairCount(), span, filter.centreTap(), centreAt, out[c], n);
        inputs.advance (c, n);
    }
}

void Downsampler2x::prepare (const std::vector<float>& halfBand, int channels, int maxLength)
{
    filter.set (halfBand, 1.0f);
    evens.prepare (channels, filter.centre(), maxLength);
    odds.prepare (channels, filter.centre() / 2 + 1, maxLength);
}

void Downsampler2x::reset() noexcept
{
    evens.reset();
    odds.reset();
}

void Downsampler2x::process (const float* const* in, float* const* out, int channels, int n) noexcept
{
    // Each output: the pairs over the even inputs, and the centre tap on the odd input from
    // (span + 1) / 2 outputs back, which the odd line's history holds.
    const int span = filter.centre(), oddDelay = span / 2 + 1;
    for (int c = 0; c < channels; ++c)
    {
        float *e = evens.line (c), *o = odds.line (c);
        HWY_DYNAMIC_DISPATCH (halfband::Deinterleave) (in[c], e + span, o + oddDelay, n);
        HWY_DYNAMIC_DISPATCH (halfband::Downsample)
        (e, o, filter.pairTaps(), filter.pairCount(), span, filter.centreTap(), out[c], n);
        evens.advance (c, n);
        odds.advance (c, n);
    }
}
} // namespace a8526
#endif
