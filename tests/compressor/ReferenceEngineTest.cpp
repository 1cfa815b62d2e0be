// The block engine, with its vector kernels, against the engine's formulas evaluated one sample at
// a time in plain double precision (the standard library's logarithm, power and tanh), on long
// signals through every mode: outputs and meters agree to 1e-6, gate and crossfade states exactly.
#include "compressor/dsp/Engine.h"
#include "compressor/dsp/SampleSteps.h"
#include "support/EveryTarget.h"
#include "support/MusicSignal.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
using namespace a8526;
using testsupport::musicLike;

/** The engine one sample at a time: the reference the block passes must reproduce. */
class ReferenceEngine
{
public:
    explicit ReferenceEngine (double rate) : rc (rateConstants (rate)) {}

    // The test assigns this before each call; process derives the strip constants from it afresh,
    // so no setter is needed.
    Params params;
    ChannelState chan[2];
    double inHold[2] = { -100.0, -100.0 }, outHold[2] = { -100.0, -100.0 }, grHold[2] = { 0.0, 0.0 };

    // Works in place on two channels, carrying all state from call to call, so the result does not
    // depend on how the signal is cut into blocks. A null key is allowed.
    void process (float* const* io, const float* const* key, int numSamples)
    {
        // The detectors follow the key only when the switch is on and a key is supplied; otherwise
        // they follow the programme.
        const bool linked = params.link, useKey = params.key && key != nullptr;
        const StripConstants strip[2] = { stripConstants (params.ch[0], rc), stripConstants (params.ch[1], rc) };
        for (int i = 0; i < numSamples; ++i)
        {
            double x[2], d[2], gr[2], gate[2];
            for (int k = 0; k < 2; ++k)
            {
                const double inGain = params.ch[k].minus10 ? Level::kMinus10Boost : 1.0;
                // The clipped input serves three ends: the detector, the dry side of the bypass
                // crossfade and the input meter. The key gets the same gain but no clipping.
                x[k] = softClip (sane (io[k][i]) * inGain);
                d[k] = useKey ? sane (key[k][i]) * inGain : x[k];
            }
            if (linked)
            {
                // Linked, the louder side drives one detector and one gate, with channel 0's
                // settings and state: 0.2 and -0.5 give a level of 0.5 for both.
                const double m = std::max (std::abs (d[0]), std::abs (d[1]));
                gr[0] = gr[1] = detectSample (chan[0], m, params.ch[0], strip[0], rc);
                gate[0] = gate[1] = gateSample (chan[0], m, params.ch[0], strip[0], rc);
                // The test compares gateGain on both channels, so it is carried across. Channel
                // 1's gateOpen is not touched while linked, and the block engine has to leave it
                // alone too.
                chan[1].grDb = chan[0].grDb;
                chan[1].gateGain = chan[0].gateGain;
            }
            else
                for (int k = 0; k < 2; ++k)
                {
                    gr[k] = detectSample (chan[k], std::abs (d[k]), params.ch[k], strip[k], rc);
                    gate[k] = gateSample (chan[k], std::abs (d[k]), params.ch[k], strip[k], rc);
                }
            for (int k = 0; k < 2; ++k)
            {
                // Bypass and output gain come from channel 0 when linked, but the -10 dBV switch
                // stays with each channel.
                const ChannelParams& p = params.ch[linked ? 0 : k];
                ChannelState& s = chan[k];
                // Reduction is positive decibels: 20 dB multiplies by 0.1. Exactly zero skips the
                // power.
                double y = x[k] * (gr[k] == 0.0 ? 1.0 : std::pow (10.0, -gr[k] / 20.0)) * gate[k];
                // The squared term adds even harmonics and an offset, more of both as reduction
                // grows up to kMaxDb; the DC blocker on the next line takes the offset out, so it
                // has to come after.
                y += (Colour::kBase + Colour::kPerDb * std::min (gr[k], Colour::kMaxDb)) * y * y;
                // dcIn still holds the previous sample here. dcOut is stored before output gain
                // and clipping, so neither feeds back into the filter.
                double z = y - s.dcIn + rc.dcPole * s.dcOut;
                s.dcIn = y;
                s.dcOut = z;
                z = softClip (z * strip[linked ? 0 : k].outputGain);
                const double t = p.bypass ? 1.0 : 0.0;
                // Moves at most one mixStep per sample and stops exactly on the target, 1 being
                // wholly dry. The exact comparison of mix needs this same clamping in both
                // engines.
                s.mix = t > s.mix ? std::min (t, s.mix + rc.mixStep) : std::max (t, s.mix - rc.mixStep);
                const double f = z + (x[k] - z) * s.mix;
                io[k][i] = static_cast<float> (f * (params.ch[k].minus10 ? Level::kMinus10Cut : 1.0));
                inHold[k] = hold (inHold[k], std::abs (x[k]));
                // Taken before the -10 dBV cut, so that both meters read at the internal level.
                outHold[k] = hold (outHold[k], std::abs (f));
                // The reading fades with the crossfade: 6 dB of reduction at a mix of 0.5 shows as
                // 3 dB.
                grHold[k] = std::max (grHold[k] - rc.meterFallDb, gr[k] * (1.0 - s.mix));
            }
        }
    }

private:
    /** A level that beats the hold replaces it; otherwise the hold falls, down to the floor. */
    double hold (double held, double magnitude) const
    {
        // kPeakFloor keeps silence from reaching the logarithm as zero.
        const double v = 20.0 * std::log10 (std::max (magnitude, Level::kPeakFloor)) + Level::kMeterOffsetDb;
        return v > held ? v : std::max (held - rc.meterFallDb, Level::kMeterFloorDb);
    }

    RateConstants rc;
};

std::vector<float> whiteNoise (std::mt19937& random, int frames)
{
    std::normal_distribution<float> normal (0.0f, 0.3f);
    std::vector<float> s (static_cast<size_t> (frames));
    for (auto& v : s)
        v = normal (random);
    return s;
}

// Relative tolerance, with the reference's size taken as at least 1e-6: a sample of 0.5 may differ
// by 5e-7, and one near zero by 1e-12. Not-a-number on either side fails.
bool close (double fast, double reference)
{
    return std::abs (fast - reference) <= 1e-6 * std::max (std::abs (reference), 1e-6);
}
/** Every mode on long signals, block engine against the reference, on the instruction set the
    kernels are dispatched to at the moment. */
void compareInEveryMode()
{
    constexpr double kRate = 96000.0;
    constexpr int kFrames = 96000 * 3;
    struct Mode
    {
        const char* name;
        bool rms, softKnee, link, key, gate, minus10, dense;
    };
    const Mode modes[]{
        { "peak, linked", false, true, true, false, true, false, false },
        { "peak, hard knee, dual", false, false, false, false, true, false, false },
        { "rms, linked, -10 dBV", true, true, true, false, true, true, false },
        { "rms, linked, -10 dBV, dense notes into saturation", true, true, true, false, true, true, true },
        { "rms, dual, keyed", true, false, false, true, true, false, false },
        { "peak, linked, keyed, no gate", false, true, true, true, false, false, false },
    };
    // Seeded on each call, so every instruction set sees the same signals. The one generator runs
    // on through signals and block lengths, so inserting a mode or a draw changes everything after
    // it.
    std::mt19937 random (8526);
    for (const auto& mode : modes)
    {
        SCOPED_TRACE (mode.name);
        const auto left = musicLike (random, kFrames, kRate, mode.dense),
                   right = musicLike (random, kFrames, kRate, mode.dense);
        const auto keyLeft = musicLike (random, kFrames, kRate, false), keyRight = whiteNoise (random, kFrames);

        Engine fast;
        fast.prepare (kRate);
        ReferenceEngine reference (kRate);
        Params params;
        params.link = mode.link;
        params.key = mode.key;
        for (int k = 0; k < 2; ++k)
        {
            auto& c = params.ch[k];
            // The channels differ in threshold (-20 and -14) and attack (0.5 and 20.5 ms), so that
            // the dual modes show up any mixing of their settings.
            c.thresholdDbu = -20.0 + 6.0 * k;
            c.ratioPos = 0.6;
            c.attackMs = 0.5 + 20.0 * k;
            c.releaseMs = 80.0;
            c.rmsMode = mode.rms;
            c.softKnee = mode.softKnee;
            c.gateOn = mode.gate;
            c.gateThresholdDbu = -30.0;
            c.gateRateMs = 50.0;
            c.minus10 = mode.minus10;
            c.outputDb = 4.0;
        }

        // Both engines overwrite their input, so each gets its own copy.
        std::vector<float> fastL (left), fastR (right), refL (left), refR (right);
        int gateTransitions = 0;
        bool wasOpen = true;
        std::uniform_int_distribution<int> blockLength (1, 3000);
        for (int start = 0; start < kFrames;)
        {
            // The bypasses switch now and then, each on its own, so that the crossfades run in both
            // directions while the other channel's rests.
            params.ch[0].bypass = (start / 40000) % 3 == 2;
            // Judged at the block's start: channel 0 is bypassed for starts from 80000 to 119999
            // and from 200000 to 239999, channel 1 from 110000 to 164999 and from 275000 on.
            // Linked, the reference heeds channel 0's alone.
            params.ch[1].bypass = (start / 55000) % 3 == 2;
            fast.setParams (params);
            reference.params = params;
            const int n = std::min (blockLength (random), kFrames - start);
            float* fastIo[2] = { fastL.data() + start, fastR.data() + start };
            float* refIo[2] = { refL.data() + start, refR.data() + start };
            const float* key[2] = { keyLeft.data() + start, keyRight.data() + start };
            fast.process (fastIo, 2, mode.key ? key : nullptr, mode.key ? 2 : 0, n);
            reference.process (refIo, mode.key ? key : nullptr, n);
            // Advanced before the checks, so the positions in their messages are the end of the
            // block just compared.
            start += n;

            for (int k = 0; k < 2; ++k)
            {
                const ChannelState& f = fast.state (k);
                const ChannelState& r = reference.chan[k];
                // Gate and mix must match to the bit. A failed ASSERT returns from the whole
                // function, so the remaining modes do not run on that instruction set.
                ASSERT_EQ (f.gateOpen, r.gateOpen) << "channel " << k << " at " << start;
                ASSERT_EQ (f.gateGain, r.gateGain) << "channel " << k << " at " << start;
                ASSERT_EQ (f.mix, r.mix) << "channel " << k << " at " << start;
                ASSERT_TRUE (close (fast.display().inDb[k], reference.inHold[k]))
                    << start << ": " << fast.display().inDb[k] << " vs " << reference.inHold[k];
                ASSERT_TRUE (close (fast.display().outDb[k], reference.outHold[k])) << start;
                ASSERT_TRUE (close (fast.display().grDb[k], reference.grHold[k])) << start;
            }
            // Counts changes between block ends only; a gate that opens and closes within one
            // block adds nothing.
            gateTransitions += fast.state (0).gateOpen != wasOpen;
            wasOpen = fast.state (0).gateOpen;
        }
        // Guards against a signal that leaves the gate still, which would let the gate comparison
        // pass without testing much.
        if (mode.gate && ! mode.dense)
        {
            EXPECT_GT (gateTransitions, 3) << "the signal hardly moved the gate";
        }
        for (size_t i = 0; i < fastL.size(); ++i)
        {
            ASSERT_TRUE (close (fastL[i], refL[i])) << "left sample " << i << ": " << fastL[i] << " vs " << refL[i];
            ASSERT_TRUE (close (fastR[i], refR[i])) << "right sample " << i << ": " << fastR[i] << " vs " << refR[i];
        }
    }
}
} // namespace

// The kernels are compiled for every instruction set from SSSE3 to AVX-512 and the best one the
// machine has is chosen at run time: each of those this machine can run must agree.
TEST (ReferenceEngine, TheBlockEngineMatchesTheFormulasSampleBySampleInEveryModeOnEveryInstructionSet)
{
    testsupport::onEveryTarget (compareInEveryMode);
}
