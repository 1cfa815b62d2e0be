/*
 * Processes blocks of samples for the compressor: input conversion, gain computation, colouring,
 * crossfading and meter holds. The kernels are written once and compiled again for each
 * instruction set, and the lower-case wrappers at the end call the version that suits the running
 * CPU. Kernels that touch the host's float arrays use forLanes, which stays within n; those on
 * padded arrays use whole vectors that may run past n. The kernels keep no state of their own: the
 * meter holds are passed in and handed back by the caller.
 */
#include "Vector.h"

#include "EngineMath.h"

#undef HWY_TARGET_INCLUDE
// foreach_target includes this path again for each instruction set, so it must follow the source
// if that is moved or renamed.
#define HWY_TARGET_INCLUDE "compressor/dsp/Vector.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace a8526::vec::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

/** Runs f over whole vectors, then over single lanes for the rest, so that every sample takes the
    same arithmetic. */
template <typename F> HWY_INLINE void forLanes (int n, F f)
{
    const hn::ScalableTag<double> d;
    const int lanes = static_cast<int> (hn::Lanes (d));
    int i = 0;
    // With 4 lanes and n = 10, vectors start at 0 and 4, then samples 8 and 9 go through f with
    // the one-lane tag. f must therefore take its vector size from d.
    for (; i + lanes <= n; i += lanes)
        f (d, i);
    const hn::CappedTag<double, 1> one;
    for (; i < n; ++i)
        f (one, i);
}

/** The same over the padded arrays: the last vector may reach into the padding. */
template <typename F> HWY_INLINE void forPadded (int n, F f)
{
    const hn::ScalableTag<double> d;
    const int lanes = static_cast<int> (hn::Lanes (d));
    // With 4 lanes and n = 10 the last vector covers samples 8 to 11, so two doubles of padding
    // are read and perhaps written. The overrun is at most one less than the lane count, which
    // kPad has to cover.
    for (int i = 0; i < n; i += lanes)
        f (d, i);
}

void LoadInput (const float* in, double gain, double* out, int n)
{
    forLanes (n, [&] (auto d, int i)
    {
        const hn::Rebind<float, decltype (d)> df;
        const auto v = hn::PromoteTo (d, hn::LoadU (df, in + i));
        // Tested on the raw value, because the clamp would turn an infinity into the ceiling. NaN
        // fails every ordered comparison and infinity is not below itself, so both become 0.
        const auto finite = hn::Lt (hn::Abs (v), hn::Set (d, HUGE_VAL));
        const auto held = hn::Min (hn::Max (v, hn::Set (d, -kInputCeiling)), hn::Set (d, kInputCeiling));
        hn::StoreU (hn::Mul (hn::IfThenElseZero (finite, held), hn::Set (d, gain)), d, out + i);
    });
}

void SoftClip (double* v, int n)
{
    forPadded (n, [&] (auto d, int i)
    {
        if (hn::AllFalse (d, hn::Gt (hn::Abs (hn::LoadU (d, v + i)), hn::Set (d, Saturation::kKnee))))
            return; // the usual case: nothing reaches the knee
        // Saturated samples are rare; the exact curve keeps the meters' holds, which compare
        // levels, the same as the formula's.
        for (int j = i; j < i + static_cast<int> (hn::Lanes (d)); ++j)
            v[j] = a8526::softClip (v[j]);
    });
}

void Magnitude (const double* a, const double* b, double* out, int n)
{
    forPadded (n, [&] (auto d, int i)
    {
        auto m = hn::Abs (hn::LoadU (d, a + i));
        if (b != nullptr)
            m = hn::Max (m, hn::Abs (hn::LoadU (d, b + i)));
        hn::StoreU (m, d, out + i);
    });
}

void Targets (const double* level, double* out, int n, const TargetShape& shape)
{
    forPadded (n, [&] (auto d, int i)
    {
        // The floor keeps silence from reaching the logarithm as 0, so it must be positive.
        const auto v = hn::Max (hn::LoadU (d, level + i), hn::Set (d, shape.floor));
        // When no lane reaches belowKnee, the logarithm is skipped for the whole vector. With a
        // soft knee, belowKnee must be no higher than the level where the knee begins, or the
        // knee's foot would be cut off.
        const auto reaches = hn::Ge (v, hn::Set (d, shape.belowKnee));
        if (hn::AllFalse (d, reaches))
        {
            hn::StoreU (hn::Zero (d), d, out + i);
            return;
        }
        // With 20 dB per decade, a level of 0.1 and an offset of 26 dB, over is 6 dB; a slope of
        // 0.75 then asks for 4.5 dB of reduction.
        const auto over = hn::MulAdd (hn::Set (d, shape.dbPerDecade), hn::Log10 (d, v), hn::Set (d, shape.offsetDb));
        const auto slope = hn::Set (d, shape.slope);
        auto reduction = hn::IfThenElseZero (hn::Gt (over, hn::Zero (d)), hn::Mul (slope, over));
        if (shape.softKnee)
        {
            // The parabola slope × (over + w)² / 4w is 0 at over = -w and slope × w at over = w,
            // where it meets the straight line with the same steepness. For example, w = 3 and
            // slope 0.75 give about 0.56 dB at the threshold itself.
            const auto w = hn::Set (d, Timing::kKneeHalfWidthDb);
            const auto shifted = hn::Add (over, w);
            const auto inKnee = hn::Div (hn::Mul (hn::Mul (slope, shifted), shifted), hn::Set (d, 4.0 * Timing::kKneeHalfWidthDb));
            reduction = hn::IfThenElse (hn::Ge (over, w), hn::Mul (slope, over),
                                        hn::IfThenElseZero (hn::Gt (over, hn::Neg (w)), inKnee));
        }
        // Lanes below belowKnee are zeroed here too, so a sample's result does not depend on
        // whether a louder neighbour forced the logarithm.
        hn::StoreU (hn::IfThenElseZero (reaches, reduction), d, out + i);
    });
}

void Gains (const double* reductionDb, double* out, int n)
{
    forPadded (n, [&] (auto d, int i)
    {
        const auto gr = hn::LoadU (d, reductionDb + i);
        const auto g = hn::Exp (d, hn::Mul (gr, hn::Set (d, -kLn10Over20)));
        // Exp is an approximation, so a reduction of zero selects the constant 1 and passes the
        // signal at exactly unity gain.
        hn::StoreU (hn::IfThenElse (hn::Eq (gr, hn::Zero (d)), hn::Set (d, 1.0), g), d, out + i);
    });
}

void ApplyColour (const double* x, const double* gain, const double* gate, const double* reductionDb, double* y, int n)
{
    forPadded (n, [&] (auto d, int i)
    {
        const auto v = hn::Mul (hn::Mul (hn::LoadU (d, x + i), hn::LoadU (d, gain + i)), hn::LoadU (d, gate + i));
        // The square term bends the wave the same way on both sides, which adds even harmonics and
        // some DC: with amount 0.01, inputs of 0.5 and -0.5 give 0.5025 and -0.4975. Capping the
        // reduction at kMaxDb stops the amount from growing further.
        const auto amount = hn::MulAdd (hn::Set (d, Colour::kPerDb),
                                        hn::Min (hn::LoadU (d, reductionDb + i), hn::Set (d, Colour::kMaxDb)),
                                        hn::Set (d, Colour::kBase));
        hn::StoreU (hn::Add (v, hn::Mul (hn::Mul (amount, v), v)), d, y + i);
    });
}

void Crossfade (const double* x, const double* z, double mix, double outGain, double* f, float* out, int n)
{
    forLanes (n, [&] (auto d, int i)
    {
        const auto zv = hn::LoadU (d, z + i);
        // Written this way, a mix of 0 returns z exactly. f is stored before the output gain, so
        // it holds the mixed signal in double precision, without that gain.
        const auto fv = hn::MulAdd (hn::Sub (hn::LoadU (d, x + i), zv), hn::Set (d, mix), zv);
        hn::StoreU (fv, d, f + i);
        const hn::Rebind<float, decltype (d)> df;
        hn::StoreU (hn::DemoteTo (df, hn::Mul (fv, hn::Set (d, outGain))), df, out + i);
    });
}
// Jumps from one sample that challenges the hold to the next instead of updating at each one.
// fallPowers is indexed from i, the start of the current fall: a beatLevel of 0.5 and a fall power
// of 0.9 set the bar at 0.45, less the margin. The margin lets borderline samples through to the
// exact comparison rather than losing them to rounding. The work is done on a copy that is written
// back at the end.
void PeakHold (const double* v, int n, MeterHold& hold, const double* fallPowers)
{
    const hn::ScalableTag<double> d;
    const int lanes = static_cast<int> (hn::Lanes (d));
    MeterHold h = hold;
    for (int i = 0; i < n;)
    {
        // The first sample from i on that reaches the hold as it falls: everything before it falls
        // in one step. Reading into the padding is harmless, as nothing past n counts.
        const auto beat = hn::Set (d, h.beatLevel * (1.0 - kMargin));
        int j = i;
        for (;; j += lanes)
        {
            if (j >= n)
            {
                j = n;
                break;
            }
            const auto threshold = hn::Mul (beat, hn::LoadU (d, fallPowers + (j - i)));
            const intptr_t first = hn::FindFirstTrue (d, hn::Ge (hn::Abs (hn::LoadU (d, v + j)), threshold));
            if (first >= 0)
            {
                // The match may lie in the padding, so it is limited to n, which ends the block.
                j = std::min (n, j + static_cast<int> (first));
                break;
            }
        }
        h.fallBy (j - i, fallPowers[j - i]);
        if (j == n)
            break;
        double top = std::abs (v[j]);
        if (top <= h.beatLevel * (1.0 + kMargin))
        {
            h.update (top); // close to the hold: its logarithm decides
            i = j + 1;
            continue;
        }
        // Certainly louder than the hold, and so is every sample of a rising run that follows:
        // only the run's last level is held, and only it needs a logarithm.
        while (++j < n && std::abs (v[j]) > top * (1.0 + kMargin))
            top = std::abs (v[j]);
        h.raiseTo (top);
        i = j;
    }
    hold = h;
}

double ReductionHold (double hold, const double* reduction, const double* mix, double steadyMix, const double* ramp,
                      int n)
{
    // Counted from the block's start, hold_i = max (hold_i-1 − fall, g_i) is the running maximum
    // of g_i + (i + 1) falls, less the falls so far.
    if (n <= 0)
        return hold;
    const hn::ScalableTag<double> d;
    const int lanes = static_cast<int> (hn::Lanes (d));
    const auto one = hn::Set (d, 1.0);
    // Every lane starts from the old hold, so it takes part in the final maximum. With a fall of 1
    // per sample, a hold of 5 and reductions 0 and 6, best is max (5, 0 + 1, 6 + 2) = 8; less the
    // 2 falls, the hold ends at 6.
    auto best = hn::Set (d, hold);
    for (int i = 0; i < n; i += lanes)
    {
        const auto keep = mix != nullptr ? hn::Sub (one, hn::LoadU (d, mix + i)) : hn::Set (d, 1.0 - steadyMix);
        const auto g = hn::Add (hn::Mul (hn::LoadU (d, reduction + i), keep), hn::LoadU (d, ramp + i));
        // Lanes past n keep the old maximum, so whatever is in the padding cannot raise the meter.
        best = hn::Max (best, hn::IfThenElse (hn::FirstN (d, static_cast<size_t> (n - i)), g, best));
    }
    return hn::GetLane (hn::MaxOfLanes (d, best)) - ramp[n - 1];
}
} // namespace a8526::vec::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace a8526::vec
{
// Each export builds the table of compiled versions that HWY_DYNAMIC_DISPATCH looks up by the same
// name. It belongs in the HWY_ONCE part, since a second pass would define the tables twice.
HWY_EXPORT (LoadInput);
HWY_EXPORT (SoftClip);
HWY_EXPORT (Magnitude);
HWY_EXPORT (Targets);
HWY_EXPORT (Gains);
HWY_EXPORT (ApplyColour);
HWY_EXPORT (Crossfade);
HWY_EXPORT (PeakHold);
HWY_EXPORT (ReductionHold);

void loadInput (const float* in, double gain, double* out, int n) noexcept { HWY_DYNAMIC_DISPATCH (LoadInput) (in, gain, out, n); }
void softClip (double* v, int n) noexcept { HWY_DYNAMIC_DISPATCH (SoftClip) (v, n); }
void magnitude (const double* a, const double* b, double* out, int n) noexcept { HWY_DYNAMIC_DISPATCH (Magnitude) (a, b, out, n); }
void targets (const double* level, double* out, int n, const TargetShape& shape) noexcept
{
    HWY_DYNAMIC_DISPATCH (Targets) (level, out, n, shape);
}
void gains (const double* reductionDb, double* out, int n) noexcept { HWY_DYNAMIC_DISPATCH (Gains) (reductionDb, out, n); }
void colour (const double* x, const double* gain, const double* gate, const double* reductionDb, double* y,
             int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (ApplyColour) (x, gain, gate, reductionDb, y, n);
}
void crossfade (const double* x, const double* z, double mix, double outGain, double* f, float* out, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (Crossfade) (x, z, mix, outGain, f, out, n);
}
void peakHold (const double* v, int n, MeterHold& hold, const double* fallPowers) noexcept
{
    HWY_DYNAMIC_DISPATCH (PeakHold) (v, n, hold, fallPowers);
}
double reductionHold (double hold, const double* reduction, const double* mix, double steadyMix, const double* ramp,
                      int n) noexcept
{
    return HWY_DYNAMIC_DISPATCH (ReductionHold) (hold, reduction, mix, steadyMix, ramp, n);
}
} // namespace a8526::vec
#endif
