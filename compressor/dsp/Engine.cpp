#include "Engine.h"

#include "EngineMath.h"
#include "SampleSteps.h"
#include "Vector.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace a8526
{
Engine::Engine() noexcept { prepare (48000.0); }

namespace
{
// The meters' floor as a linear magnitude, worked once.
const double kMeterFloorLevel = dbToLinear (Level::kMeterFloorDb - Level::kMeterOffsetDb);
} // namespace

void Engine::prepare (double engineRate) noexcept
{
    rc = rateConstants (engineRate);
    stripsCurrent = false;
    for (int k = 0; k < kStride; ++k)
    {
        falls.powers[k] = dbToLinear (-k * rc.meterFallDb);
        falls.ramp[k] = (k + 1) * rc.meterFallDb;
    }
    // The holds keep their levels and take the rate's fall.
    for (int k = 0; k < 2; ++k)
    {
        inMeter[k] = MeterHold (inMeter[k].held, rc.meterFallDb, rc.meterFallFactor, kMeterFloorLevel);
        outMeter[k] = MeterHold (outMeter[k].held, rc.meterFallDb, rc.meterFallFactor, kMeterFloorLevel);
    }
}

namespace
{
/** The gate for one sample, as the formula in gateSample gives it, arranged so that the chain
    from one sample to the next is short: the follower jumps to a louder level and eases towards
    a quieter one, and with a coefficient below 1 the eased value is never below the level, so the
    larger of the two is the same choice without a branch; eased as a weighted sum, it waits for
    one multiply and one add. A gain resting fully open or closed skips its clamp (which would give
    the same), so that the usual case does not wait for the previous sample's gain. */
[[gnu::always_inline]] inline double gateStep (ChannelState& s, double m, const ChannelParams& p,
                                               const StripConstants& c, const RateConstants& rc) noexcept
{
    if (! p.gateOn)
        return gateOff (s, m);
    const double follow = rc.gateFollowCoef;
    s.gateEnv = std::max (m, s.gateEnv * (1.0 - follow) + m * follow);
    s.gateOpen = ! gateBelow (s.gateEnv, s.gateOpen, p, c);
    if (s.gateOpen)
    {
        if (s.gateGain != 1.0)
            s.gateGain = std::min (1.0, s.gateGain + rc.gateOpenStep);
    }
    else if (s.gateGain != 0.0)
        s.gateGain = std::max (0.0, s.gateGain - c.gateCloseStep);
    return p.bypass ? 1.0 : gateShape (s.gateGain);
}
} // namespace

// The recursive passes work on local copies of the state and settings, N channels side by side:
// plain local values stay in registers (an array of states would live on the stack, which puts a
// store and a load into every recursion), and the processor overlaps the channels' chains.
template <int N> void Engine::detectorLevels (int len) noexcept
{
    ChannelState s0 = chan[0], s1 = chan[N - 1];
    const ChannelParams p0 = params.ch[0], p1 = params.ch[N - 1];
    const StripConstants c0 = strips[0], c1 = strips[N - 1];
    const RateConstants r = rc;
    const auto step = [&r] (ChannelState& s, const ChannelParams& p, const StripConstants& c, double m, double& detector,
                            double& gate) [[gnu::always_inline]]
    {
        if (p.rmsMode)
            detector = s.meanSquare += (m * m - s.meanSquare) * r.meanSquareCoef;
        else
        {
            const double fallen = s.peakEnv * r.peakRelease;
            detector = s.peakEnv = m > s.peakEnv ? m : fallen;
        }
        gate = gateStep (s, m, p, c, r);
    };
    for (int i = 0; i < len; ++i)
    {
        step (s0, p0, c0, work.level[0][i], work.detector[0][i], work.gate[0][i]);
        if constexpr (N == 2)
            step (s1, p1, c1, work.level[1][i], work.detector[1][i], work.gate[1][i]);
    }
    chan[0] = s0;
    if constexpr (N == 2)
        chan[1] = s1;
}

template <int N> void Engine::smooth (int len) noexcept
{
    ChannelState s0 = chan[0], s1 = chan[N - 1];
    const bool rms0 = params.ch[0].rmsMode, rms1 = params.ch[N - 1].rmsMode;
    const StripConstants c0 = strips[0], c1 = strips[N - 1];
    const RateConstants r = rc;
    const auto step = [&r] (ChannelState& s, bool rms, const StripConstants& c, double t) [[gnu::always_inline]]
    {
        if (rms)
        {
            s.rmsFast += (t - s.rmsFast) * (s.rmsFast < t ? r.rmsFastUp : r.rmsFastDown);
            s.rmsSlow += (t - s.rmsSlow) * (s.rmsSlow < t ? r.rmsSlowUp : r.rmsSlowDown);
            return std::max (s.rmsFast, s.rmsSlow);
        }
        // Both ways are worked out and one is kept: cheaper than a branch that music mispredicts.
        const double d = t - s.grDb, attacked = s.grDb + d * c.attackCoef, released = s.grDb + d * c.releaseCoef;
        return s.grDb = t > s.grDb ? attacked : released;
    };
    for (int i = 0; i < len; ++i)
    {
        work.reduction[0][i] = step (s0, rms0, c0, work.target[0][i]);
        if constexpr (N == 2)
            work.reduction[1][i] = step (s1, rms1, c1, work.target[1][i]);
    }
    chan[0] = s0;
    if constexpr (N == 2)
        chan[1] = s1;
    for (int k = 0; k < N && len > 0; ++k)
    {
        ChannelState& s = chan[k];
        const double m = work.level[k][len - 1];
        if (params.ch[k].rmsMode)
            s.grDb = work.reduction[k][len - 1];
        else
        {
            s.rmsFast = s.rmsSlow = s.grDb;
            s.meanSquare = m * m;
        }
        if (params.ch[k].bypass)
            std::fill (work.reduction[k], work.reduction[k] + len, 0.0);
    }
}

template <int N> void Engine::blockDc (const Block& b, int len) noexcept
{
    // z_i = (y_i − y_i-1) + pole × z_i-1, two samples a step: the second sample's value is taken
    // from z_i-1 directly (pole² × z_i-1 plus what the two inputs add), so each step waits for one
    // multiply and one add instead of two of each.
    double in0 = chan[0].dcIn, out0 = chan[0].dcOut, in1 = chan[N - 1].dcIn, out1 = chan[N - 1].dcOut;
    const double pole = rc.dcPole, pole2 = pole * pole;
    const double gain0 = b.consts[0]->outputGain, gain1 = b.consts[N - 1]->outputGain;
    const auto pair = [pole, pole2] (const double* y, double* z, double& in, double& out, double gain)
                          [[gnu::always_inline]]
    {
        const double xa = y[0] - in, xb = y[1] - y[0];
        const double za = xa + pole * out, zb = (xb + pole * xa) + pole2 * out;
        in = y[1];
        out = zb;
        z[0] = za * gain;
        z[1] = zb * gain;
    };
    const auto single = [pole] (double y, double* z, double& in, double& out, double gain) [[gnu::always_inline]]
    {
        const double v = y - in + pole * out;
        in = y;
        out = v;
        *z = v * gain;
    };
    int i = 0;
    for (; i + 1 < len; i += 2)
    {
        pair (work.y[0] + i, work.z[0] + i, in0, out0, gain0);
        if constexpr (N == 2)
            pair (work.y[1] + i, work.z[1] + i, in1, out1, gain1);
    }
    if (i < len)
    {
        single (work.y[0][i], work.z[0] + i, in0, out0, gain0);
        if constexpr (N == 2)
            single (work.y[1][i], work.z[1] + i, in1, out1, gain1);
    }
    chan[0].dcIn = in0;
    chan[0].dcOut = out0;
    if constexpr (N == 2)
    {
        chan[1].dcIn = in1;
        chan[1].dcOut = out1;
    }
}

void Engine::blockMeters (const Block& b, const bool ramping[2], int len) noexcept
{
    for (int k = 0; k < b.n; ++k)
    {
        vec::peakHold (work.x[k], len, b.inMeter[k], falls.powers);
        vec::peakHold (work.f[k], len, b.outMeter[k], falls.powers);
        grHold[k] = vec::reductionHold (grHold[k], work.reduction[b.linked ? 0 : k], ramping[k] ? work.mix[k] : nullptr,
                                        chan[k].mix, falls.ramp, len);
    }
}

void Engine::processBlock (const Block& b, float* const* io, const float* const* key, int start, int len) noexcept
{
    for (int k = 0; k < b.n; ++k)
    {
        vec::loadInput (io[k] + start, b.inGain[k], work.x[k], len);
        vec::softClip (work.x[k], len);
        if (b.useKey)
            vec::loadInput (key[b.keyCh[k]] + start, b.inGain[k], work.key[k], len);
    }

    // Detection and gate: one detector for a linked stereo pair, else one per channel.
    const int detectors = b.linked ? 1 : b.n;
    const auto detectorInput = [&] (int k) -> const double* { return b.useKey ? work.key[k] : work.x[k]; };
    for (int k = 0; k < detectors; ++k)
        vec::magnitude (detectorInput (k), b.linked ? detectorInput (1) : nullptr, work.level[k], len);
    detectors == 1 ? detectorLevels<1> (len) : detectorLevels<2> (len);
    for (int k = 0; k < detectors; ++k)
    {
        const ChannelParams& p = params.ch[k];
        const StripConstants& c = strips[k];
        vec::targets (work.detector[k], work.target[k], len,
                      p.rmsMode ? vec::TargetShape{ Level::kMeanSquareFloor, c.meanSquareBelowKnee, 10.0,
                                                    Level::kSineCrestDb + Level::kFullScaleDbu - p.thresholdDbu,
                                                    c.slope, p.softKnee }
                                : vec::TargetShape{ Level::kPeakFloor, c.peakBelowKnee, 20.0,
                                                    Level::kFullScaleDbu - p.thresholdDbu, c.slope, p.softKnee });
    }
    detectors == 1 ? smooth<1> (len) : smooth<2> (len);
    for (int k = 0; k < detectors; ++k)
        vec::gains (work.reduction[k], work.gain[k], len);
    if (b.linked)
    {
        chan[1].grDb = chan[0].grDb;
        chan[1].gateGain = chan[0].gateGain;
    }

    // Gain and colour, then the DC blockers of both channels side by side.
    const auto from = [&] (int k) { return b.linked ? 0 : k; };
    for (int k = 0; k < b.n; ++k)
        vec::colour (work.x[k], work.gain[from (k)], work.gate[from (k)], work.reduction[from (k)], work.y[k], len);
    b.n == 1 ? blockDc<1> (b, len) : blockDc<2> (b, len);

    // Saturation, bypass crossfade and the meters.
    bool ramping[2] = { false, false };
    for (int k = 0; k < b.n; ++k)
    {
        vec::softClip (work.z[k], len);
        ChannelState& s = chan[k];
        const double t = b.settings[k]->bypass ? 1.0 : 0.0;
        if (s.mix == t) // the crossfade moves only for 10 ms after the bypass switch
        {
            vec::crossfade (work.x[k], work.z[k], s.mix, b.outGain[k], work.f[k], io[k] + start, len);
            continue;
        }
        ramping[k] = true;
        for (int i = 0; i < len; ++i)
        {
            s.mix = t > s.mix ? std::min (t, s.mix + rc.mixStep) : std::max (t, s.mix - rc.mixStep);
            const double z = work.z[k][i];
            work.f[k][i] = z + (work.x[k][i] - z) * s.mix;
            io[k][start + i] = static_cast<float> (work.f[k][i] * b.outGain[k]);
            work.mix[k][i] = s.mix;
        }
    }
    blockMeters (b, ramping, len);
}

double Engine::compDetect (int channel, double x, const ChannelParams& p) noexcept
{
    return detectSample (chan[channel], x, p, stripConstants (p, rc), rc);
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

    const bool useKey = numKeyChannels > 0 && key != nullptr && params.key;
    const int keyCh[2] = { std::min (numKeyChannels - 1, 0), std::min (numKeyChannels - 1, 1) };

    // Settings change seldom and hosts may call for a sample at a time: the constants (a few
    // powers and exponentials each) are computed again only when they do.
    for (int s = 0; s < 2; ++s)
        if (! stripsCurrent || ! (params.ch[s] == stripsFrom[s]))
        {
            strips[s] = stripConstants (params.ch[s], rc);
            stripsFrom[s] = params.ch[s];
        }
    stripsCurrent = true;
    const ChannelParams* settings[2] = { &params.ch[0], linked ? &params.ch[0] : &params.ch[1] };
    const StripConstants* consts[2] = { &strips[0], linked ? &strips[0] : &strips[1] };


    const Block block{ n, linked, useKey, { keyCh[0], keyCh[1] }, { inGain[0], inGain[1] }, { outGain[0], outGain[1] },
                       { settings[0], settings[1] }, { consts[0], consts[1] }, inMeter, outMeter };
    for (int start = 0; start < numSamples; start += kBlock)
        processBlock (block, io, key, start, std::min (kBlock, numSamples - start));

    const int b = n == 2 ? 1 : 0;
    for (int k = 0; k < 2; ++k)
    {
        const int src = k == 0 ? 0 : b;
        shown.grDb[k] = static_cast<float> (grHold[src]);
        shown.inDb[k] = static_cast<float> (inMeter[src].held);
        shown.outDb[k] = static_cast<float> (outMeter[src].held);
        shown.gate[k] = static_cast<float> (chan[linked ? 0 : src].gateGain);
    }
}
} // namespace a8526
