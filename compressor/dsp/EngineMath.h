#pragma once
// The engine's constants and its per-sample formulas, shared by the block passes and the
// vector kernels.

#include <algorithm>
#include <cmath>

namespace a8526
{
struct Level
{
    static constexpr double kFullScaleDbu = 18.0;
    static constexpr double kMeterOffsetDb = 14.0;
    static constexpr double kMeterFloorDb = -100.0;
    static constexpr double kPeakFloor = 1e-12;
    static constexpr double kMeanSquareFloor = 1e-24;
    static constexpr double kSineCrestDb = 3.01;
    static constexpr double kMinus10Boost = 3.8904514499428067; // +11.8 dB
    static constexpr double kMinus10Cut = 0.25703957827688634;  // -11.8 dB
};

struct Saturation
{
    static constexpr double kKnee = 0.9441940588456255;  // 0.75 x ceiling
    static constexpr double kWidth = 0.3147313529485418; // 0.25 x ceiling; ceiling +2 dBFS
};

struct Timing
{
    static constexpr double kPeakReleaseS = 0.008;
    static constexpr double kRmsAverageS = 0.02;
    static constexpr double kRmsFastAttackS = 0.002, kRmsFastReleaseS = 0.09;
    static constexpr double kRmsSlowAttackS = 0.6, kRmsSlowReleaseS = 1.4;
    static constexpr double kAttackDivisor = 2.3, kReleaseDivisor = 2.2;
    static constexpr double kShortestTauMs = 0.001, kShortestTauS = 1e-6;
    static constexpr double kGateFollowS = 0.015, kGateOpenS = 0.0005;
    static constexpr double kGateHysteresisDb = 2.0;
    static constexpr double kCrossfadeS = 0.01;
    static constexpr double kMeterFallDb = 30.0, kMeterFallS = 0.3;
    static constexpr double kKneeHalfWidthDb = 6.0;
};

struct Colour
{
    static constexpr double kBase = 0.001, kPerDb = 0.0004, kMaxDb = 30.0;
};

constexpr double kInputCeiling = 1000.0; // +60 dBFS
constexpr double kLn10Over20 = 0.11512925464970229; // dB to natural log of the amplitude

// Levels decided on the linear value are kept this far (relative) from the exact boundary;
// anything closer takes the exact logarithm.
constexpr double kMargin = 1e-9;

inline double softClip (double v) noexcept
{
    const double a = std::abs (v);
    if (a <= Saturation::kKnee)
        return v;
    const double shaped =
        Saturation::kKnee + Saturation::kWidth * std::tanh ((a - Saturation::kKnee) / Saturation::kWidth);
    return v < 0.0 ? -shaped : shaped;
}

/** An input sample the state can survive: anything not finite is silence, anything louder than
    +60 dBFS is held there, so that no detector, gate or filter state ever becomes non-finite. */
inline double sane (float v) noexcept
{
    return std::isfinite (v) ? std::clamp (static_cast<double> (v), -kInputCeiling, kInputCeiling) : 0.0;
}

inline double coefFor (double rate, double tauS) noexcept { return 1.0 - std::exp (-1.0 / (rate * tauS)); }

inline double tauSeconds (double tauMs) noexcept
{
    return tauMs < Timing::kShortestTauMs ? Timing::kShortestTauS : tauMs * 0.001;
}

inline double dbToLinear (double db) noexcept { return std::pow (10.0, db / 20.0); }

inline double gainComputer (double overshootDb, double slope, bool softKnee) noexcept
{
    if (! softKnee)
        return overshootDb > 0.0 ? slope * overshootDb : 0.0;
    const double w = Timing::kKneeHalfWidthDb;
    if (overshootDb <= -w)
        return 0.0;
    if (overshootDb >= w)
        return slope * overshootDb;
    return slope * (overshootDb + w) * (overshootDb + w) / (4.0 * w);
}

/** A falling peak hold with a cached linear threshold, so that a level which certainly cannot
    beat the hold skips its logarithm: a level beating the held dB value replaces it, anything else
    lets it fall, down to the floor. A value, so that a loop keeps it in registers; the owner
    copies it back. Kept from call to call, the threshold follows the hold by products of the fall
    factor, at most one a call: over the longest fall (from the input ceiling to the floor, under
    2 s at 100 dB/s, a call a sample at the highest host rate) they stray from the exact value by
    under 1e-9, and kMargin allows for that; reaching the floor or being raised sets it exactly. */
struct MeterHold
{
    double held = Level::kMeterFloorDb;
    double fall = 0.0;
    double fallFactor = 1.0;
    double floorLevel = 0.0; // linear magnitude of the meter floor
    double beatLevel = 0.0;  // linear magnitude that would just reach the held value

    MeterHold() = default;

    MeterHold (double h, double fallDb, double factor, double floorLin) noexcept
        : held (h), fall (fallDb), fallFactor (factor), floorLevel (floorLin),
          beatLevel (dbToLinear (h - Level::kMeterOffsetDb))
    {
    }

    /** The hold after `steps` samples that cannot beat it; factor is fallFactor to that power. */
    void fallBy (int steps, double factor) noexcept
    {
        if (steps == 0)
            return;
        const double next = held - steps * fall;
        if (next > Level::kMeterFloorDb)
        {
            held = next;
            beatLevel *= factor;
        }
        else
        {
            held = Level::kMeterFloorDb;
            beatLevel = floorLevel;
        }
    }

    /** Holds a magnitude known to beat the hold. */
    void raiseTo (double magnitude) noexcept
    {
        held = levelDb (magnitude);
        beatLevel = magnitude;
    }

    /** One sample: a level beating the held dB value replaces it, anything else lets it fall. */
    void update (double magnitude) noexcept
    {
        const double m = std::max (magnitude, Level::kPeakFloor);
        if (m >= beatLevel * (1.0 - kMargin))
            if (const double v = levelDb (m); v > held)
            {
                held = v;
                beatLevel = m; // the level of v itself, well inside the margin
                return;
            }
        fallBy (1, fallFactor);
    }

private:
    static double levelDb (double magnitude) noexcept { return 20.0 * std::log10 (magnitude) + Level::kMeterOffsetDb; }
};
} // namespace a8526
