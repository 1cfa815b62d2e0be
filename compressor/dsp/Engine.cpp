#include "Engine.h"

#include "Ratio.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace a8526
{
namespace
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

// Levels decided on the linear value are kept this far (relative) from the exact boundary;
// anything closer takes the exact logarithm.
constexpr double kMargin = 1e-9;

double softClip (double v) noexcept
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
double sane (float v) noexcept
{
    constexpr double kCeiling = 1000.0;
    return std::isfinite (v) ? std::clamp (static_cast<double> (v), -kCeiling, kCeiling) : 0.0;
}

double coefFor (double rate, double tauS) noexcept { return 1.0 - std::exp (-1.0 / (rate * tauS)); }

double tauSeconds (double tauMs) noexcept
{
    return tauMs < Timing::kShortestTauMs ? Timing::kShortestTauS : tauMs * 0.001;
}

double dbToLinear (double db) noexcept { return std::pow (10.0, db / 20.0); }

double gainComputer (double overshootDb, double slope, bool softKnee) noexcept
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
    beat the hold skips its logarithm. The held value is exactly that of the dB formula. */
struct MeterHold
{
    double& held;
    double fall;
    double fallFactor;
    double floorLevel; // linear magnitude of the meter floor
    double beatLevel;  // linear magnitude that would just reach the held value

    MeterHold (double& h, double fallDb, double factor, double floorLin) noexcept
        : held (h), fall (fallDb), fallFactor (factor), floorLevel (floorLin),
          beatLevel (dbToLinear (h - Level::kMeterOffsetDb))
    {
    }

    void update (double magnitude) noexcept
    {
        const double m = std::max (magnitude, Level::kPeakFloor);
        if (m < beatLevel * (1.0 - kMargin))
        {
            const double next = held - fall;
            if (next > Level::kMeterFloorDb)
            {
                held = next;
                beatLevel *= fallFactor;
            }
            else if (held != Level::kMeterFloorDb)
            {
                held = Level::kMeterFloorDb;
                beatLevel = floorLevel;
            }
            return;
        }
        const double v = 20.0 * std::log10 (m) + Level::kMeterOffsetDb;
        if (v > held)
        {
            held = v;
            beatLevel = m; // the level of v itself, well inside the margin
        }
        else if (held - fall > Level::kMeterFloorDb)
        {
            held -= fall;
            beatLevel *= fallFactor;
        }
        else
        {
            held = Level::kMeterFloorDb;
            beatLevel = floorLevel;
        }
    }
};
} // namespace

Engine::Engine() noexcept { prepare (48000.0); }

void Engine::prepare (double engineRate) noexcept
{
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
}

StripConstants Engine::constantsFor (const ChannelParams& p) const noexcept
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

[[gnu::always_inline]] inline double Engine::detect (ChannelState& s, double x, const ChannelParams& p,
                                                     const StripConstants& c) const noexcept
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

[[gnu::always_inline]] inline double Engine::gate (ChannelState& s, double m, const ChannelParams& p,
                                                   const StripConstants& c) const noexcept
{
    if (! p.gateOn)
    {
        s.gateGain = 1.0;
        s.gateOpen = true;
        s.gateEnv = m;
        return 1.0;
    }

    s.gateEnv = m > s.gateEnv ? m : s.gateEnv + (m - s.gateEnv) * rc.gateFollowCoef;

    // The dB comparison is decided on the linear level unless it lies right at a boundary.
    const double env = std::max (s.gateEnv, Level::kPeakFloor);
    const double boundary = s.gateOpen ? c.gateCloseLevel : c.gateOpenLevel;
    bool below;
    if (env < boundary * (1.0 - kMargin))
        below = true;
    else if (env > boundary * (1.0 + kMargin))
        below = false;
    else
    {
        const double levelDbu = 20.0 * std::log10 (env) + Level::kFullScaleDbu;
        below =
            s.gateOpen ? levelDbu < p.gateThresholdDbu - Timing::kGateHysteresisDb : ! (levelDbu > p.gateThresholdDbu);
    }
    s.gateOpen = ! below;

    if (s.gateOpen)
        s.gateGain = std::min (1.0, s.gateGain + rc.gateOpenStep);
    else
        s.gateGain = std::max (0.0, s.gateGain - c.gateCloseStep);

    if (p.bypass)
        return 1.0;
    const double h = s.gateGain;
    return h * h * (3.0 - 2.0 * h);
}

double Engine::compDetect (int channel, double x, const ChannelParams& p) noexcept
{
    return detect (chan[channel], x, p, constantsFor (p));
}

void Engine::reset() noexcept
{
    for (int k = 0; k < 2; ++k)
    {
        chan[k] = ChannelState{};
        chan[k].mix = params.ch[k].bypass ? 1.0 : 0.0;
        shown.grDb[k] = 0.0f;
        shown.inDb[k] = shown.outDb[k] = -100.0f;
        shown.gate[k] = 1.0f;
    }
}

void Engine::process (float* const* io, int numChannels, const float* const* key, int numKeyChannels,
                      int numSamples) noexcept
{
    const int n = numChannels <= 0 ? 1 : std::min (numChannels, 2);
    const bool linked = n == 2 && params.link;
    assert (numSamples >= 0 && io != nullptr);
    assert (numKeyChannels <= 0 || key != nullptr);

    double inGain[2], outGain[2];
    for (int k = 0; k < 2; ++k)
    {
        inGain[k] = params.ch[k].minus10 ? Level::kMinus10Boost : 1.0;
        outGain[k] = params.ch[k].minus10 ? Level::kMinus10Cut : 1.0;
    }

    const double fall = rc.meterFallDb;

    const bool useKey = numKeyChannels > 0 && key != nullptr && params.key;
    const int keyCh[2] = { std::min (numKeyChannels - 1, 0), std::min (numKeyChannels - 1, 1) };

    const StripConstants strip[2] = { constantsFor (params.ch[0]), constantsFor (params.ch[1]) };
    const ChannelParams* settings[2] = { &params.ch[0], linked ? &params.ch[0] : &params.ch[1] };
    const StripConstants* consts[2] = { &strip[0], linked ? &strip[0] : &strip[1] };

    const double floorLevel = dbToLinear (Level::kMeterFloorDb - Level::kMeterOffsetDb);
    MeterHold inMeter[2] = { { inHold[0], fall, rc.meterFallFactor, floorLevel },
                             { inHold[1], fall, rc.meterFallFactor, floorLevel } };
    MeterHold outMeter[2] = { { outHold[0], fall, rc.meterFallFactor, floorLevel },
                              { outHold[1], fall, rc.meterFallFactor, floorLevel } };

    for (int i = 0; i < numSamples; ++i)
    {
        double x[2] = { 0.0, 0.0 }, d[2] = { 0.0, 0.0 };
        for (int k = 0; k < n; ++k)
        {
            x[k] = softClip (sane (io[k][i]) * inGain[k]);
            d[k] = useKey ? sane (key[keyCh[k]][i]) * inGain[k] : x[k];
        }

        double gr[2] = { 0.0, 0.0 }, gateGain[2] = { 1.0, 1.0 };
        if (linked)
        {
            const double m = std::max (std::abs (d[0]), std::abs (d[1]));
            gr[0] = gr[1] = detect (chan[0], m, params.ch[0], strip[0]);
            gateGain[0] = gateGain[1] = gate (chan[0], m, params.ch[0], strip[0]);
            chan[1].grDb = chan[0].grDb;
            chan[1].gateGain = chan[0].gateGain;
        }
        else
        {
            for (int k = 0; k < n; ++k)
            {
                gr[k] = detect (chan[k], std::abs (d[k]), params.ch[k], strip[k]);
                gateGain[k] = gate (chan[k], std::abs (d[k]), params.ch[k], strip[k]);
            }
        }

        double reduction[2] = { 1.0, 1.0 };
        reduction[0] = gr[0] == 0.0 ? 1.0 : std::pow (10.0, -gr[0] / 20.0);
        if (n == 2)
            reduction[1] = linked ? reduction[0] : (gr[1] == 0.0 ? 1.0 : std::pow (10.0, -gr[1] / 20.0));

        for (int k = 0; k < n; ++k)
        {
            const ChannelParams& p = *settings[k];
            ChannelState& s = chan[k];

            double y = x[k] * reduction[k] * gateGain[k];
            y = y + (Colour::kBase + Colour::kPerDb * std::min (gr[k], Colour::kMaxDb)) * y * y;

            double z = y - s.dcIn + rc.dcPole * s.dcOut;
            s.dcIn = y;
            s.dcOut = z;
            z = softClip (z * consts[k]->outputGain);

            const double t = p.bypass ? 1.0 : 0.0;
            if (t > s.mix)
                s.mix = std::min (t, s.mix + rc.mixStep);
            else if (t < s.mix)
                s.mix = std::max (t, s.mix - rc.mixStep);

            const double f = z + (x[k] - z) * s.mix;
            io[k][i] = static_cast<float> (f * outGain[k]);

            inMeter[k].update (std::abs (x[k]));
            outMeter[k].update (std::abs (f));
            grHold[k] = std::max (grHold[k] - fall, gr[k] * (1.0 - s.mix));
        }
    }

    const int b = n == 2 ? 1 : 0;
    for (int k = 0; k < 2; ++k)
    {
        const int src = k == 0 ? 0 : b;
        shown.grDb[k] = static_cast<float> (grHold[src]);
        shown.inDb[k] = static_cast<float> (inHold[src]);
        shown.outDb[k] = static_cast<float> (outHold[src]);
        shown.gate[k] = static_cast<float> (chan[linked ? 0 : src].gateGain);
    }
}
} // namespace a8526
