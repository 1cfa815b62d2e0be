#pragma once
// The engine's steps for one sample, written as the formulas read: they are the measure the block
// passes are compared with, and the block passes share the gate's decision and curve with them.

#include "Engine.h"
#include "EngineMath.h"
#include "Ratio.h"

namespace a8526
{
/** The coefficients that depend only on the engine rate. */
inline RateConstants rateConstants (double engineRate) noexcept
{
    RateConstants rc;
    const double fE = engineRate;
    rc.rate = fE;
    rc.peakRelease = std::exp (-1.0 / (fE * Timing::kPeakReleaseS));
    rc.meanSquareCoef = coefFor (fE, Timing::kRmsAverageS);
    rc.rmsFastUp = coefFor (fE, Timing::kRmsFastAttackS);
    rc.rmsFastDown = coefFor (fE, Timing::kRmsFastReleaseS);
    rc.rmsSlowUp = coefFor (fE, Timing::kRmsSlowAttackS);
    rc.rmsSlowDown = coefFor (fE, Timing::kRmsSlowReleaseS);
    rc.gateFollowCoef = coefFor (fE, Timing::kGateFollowS);
    rc.gateOpenStep = 1.0 / (Timing::kGateOpenS * fE);
    rc.mixStep = 1.0 / (Timing::kCrossfadeS * fE);
    rc.meterFallDb = Timing::kMeterFallDb / (Timing::kMeterFallS * fE);
    rc.meterFallFactor = dbToLinear (-rc.meterFallDb);
    rc.dcPole = 1.0 - 4.0 * M_PI / fE;
    return rc;
}

/** The constants one strip's settings give at the engine rate. */
inline StripConstants stripConstants (const ChannelParams& p, const RateConstants& rc) noexcept
{
    const double fE = rc.rate;
    StripConstants c;
    c.slope = ratioSlope (p.ratioPos);
    c.attackCoef = coefFor (fE, tauSeconds (p.attackMs / Timing::kAttackDivisor));
    c.releaseCoef = coefFor (fE, tauSeconds (p.releaseMs / Timing::kReleaseDivisor));

    // No reduction at all below the knee's lower end (or anywhere, at 1:1).
    const double kneeStartDb = p.thresholdDbu - Level::kFullScaleDbu - (p.softKnee ? Timing::kKneeHalfWidthDb : 0.0);
    const bool neverReduces = c.slope == 0.0;
    c.peakBelowKnee = neverReduces ? HUGE_VAL : dbToLinear (kneeStartDb) * (1.0 - kMargin);
    c.meanSquareBelowKnee =
        neverReduces ? HUGE_VAL : std::pow (10.0, (kneeStartDb - Level::kSineCrestDb) / 10.0) * (1.0 - kMargin);

    c.gateCloseLevel = dbToLinear (p.gateThresholdDbu - Timing::kGateHysteresisDb - Level::kFullScaleDbu);
    c.gateOpenLevel = dbToLinear (p.gateThresholdDbu - Level::kFullScaleDbu);
    c.gateCloseStep = 1.0 / (p.gateRateMs * 0.001 * fE);
    c.outputGain = dbToLinear (p.outputDb);
    return c;
}

/** Detector and gain computer for one sample: the reduction in dB the gain follows. */
[[gnu::always_inline]] inline double detectSample (ChannelState& s, double x, const ChannelParams& p,
                                                   const StripConstants& c, const RateConstants& rc) noexcept
{
    if (p.rmsMode)
    {
        s.meanSquare += (x * x - s.meanSquare) * rc.meanSquareCoef;
        double target = 0.0;
        if (std::max (s.meanSquare, Level::kMeanSquareFloor) >= c.meanSquareBelowKnee)
        {
            const double overshoot = 10.0 * std::log10 (std::max (s.meanSquare, Level::kMeanSquareFloor))
                + Level::kSineCrestDb + Level::kFullScaleDbu - p.thresholdDbu;
            target = gainComputer (overshoot, c.slope, p.softKnee);
        }
        s.rmsFast += (target - s.rmsFast) * (s.rmsFast < target ? rc.rmsFastUp : rc.rmsFastDown);
        s.rmsSlow += (target - s.rmsSlow) * (s.rmsSlow < target ? rc.rmsSlowUp : rc.rmsSlowDown);
        s.grDb = std::max (s.rmsFast, s.rmsSlow);
        return p.bypass ? 0.0 : s.grDb;
    }

    s.peakEnv = x > s.peakEnv ? x : s.peakEnv * rc.peakRelease;
    double target = 0.0;
    if (std::max (s.peakEnv, Level::kPeakFloor) >= c.peakBelowKnee)
    {
        const double overshoot =
            20.0 * std::log10 (std::max (s.peakEnv, Level::kPeakFloor)) + Level::kFullScaleDbu - p.thresholdDbu;
        target = gainComputer (overshoot, c.slope, p.softKnee);
    }
    s.grDb += (target - s.grDb) * (target > s.grDb ? c.attackCoef : c.releaseCoef);
    s.rmsFast = s.rmsSlow = s.grDb;
    s.meanSquare = x * x;
    return p.bypass ? 0.0 : s.grDb;
}

/** Whether the gate's follower level lies below the gate's boundary: 2 dB under the threshold
    while open, the threshold while closed. The dB comparison is decided on the linear level unless
    it lies right at the boundary. */
[[gnu::always_inline]] inline bool gateBelow (double gateEnv, bool open, const ChannelParams& p,
                                              const StripConstants& c) noexcept
{
    const double env = std::max (gateEnv, Level::kPeakFloor);
    const double boundary = open ? c.gateCloseLevel : c.gateOpenLevel;
    if (env < boundary * (1.0 - kMargin))
        return true;
    if (env > boundary * (1.0 + kMargin))
        return false;
    const double levelDbu = 20.0 * std::log10 (env) + Level::kFullScaleDbu;
    return open ? levelDbu < p.gateThresholdDbu - Timing::kGateHysteresisDb : ! (levelDbu > p.gateThresholdDbu);
}

/** The gate's gain curve over its linear ramp. */
inline double gateShape (double h) noexcept { return h * h * (3.0 - 2.0 * h); }

/** The gate switched off: always open, the follower on the level itself. */
inline double gateOff (ChannelState& s, double m) noexcept
{
    s.gateGain = 1.0;
    s.gateOpen = true;
    s.gateEnv = m;
    return 1.0;
}

/** The gate for one sample: its gain, 1 when open or off. */
inline double gateSample (ChannelState& s, double m, const ChannelParams& p, const StripConstants& c,
                          const RateConstants& rc) noexcept
{
    if (! p.gateOn)
        return gateOff (s, m);
    s.gateEnv = m > s.gateEnv ? m : s.gateEnv + (m - s.gateEnv) * rc.gateFollowCoef;
    s.gateOpen = ! gateBelow (s.gateEnv, s.gateOpen, p, c);
    if (s.gateOpen)
        s.gateGain = std::min (1.0, s.gateGain + rc.gateOpenStep);
    else
        s.gateGain = std::max (0.0, s.gateGain - c.gateCloseStep);
    return p.bypass ? 1.0 : gateShape (s.gateGain);
}

} // namespace a8526
