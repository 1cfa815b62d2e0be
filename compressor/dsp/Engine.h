#pragma once
// The two-channel dynamics engine, run at twice the host rate: operating level and saturation,
// detection, gate, stereo link, gain with colour, DC blocking, output gain, bypass crossfade and
// meter ballistics. Plain C++; single-threaded (the audio thread, or prepare while stopped).

#include "EngineMath.h"
#include "EngineParams.h"
#include "Vector.h"

namespace a8526
{

struct ChannelState
{
    // Detector
    double peakEnv = 0.0;
    double grDb = 0.0;
    double meanSquare = 0.0;
    double rmsFast = 0.0;
    double rmsSlow = 0.0;
    // Gate
    double gateEnv = 0.0;
    double gateGain = 1.0;
    bool gateOpen = true;
    // DC blocker
    double dcIn = 0.0;
    double dcOut = 0.0;
    // Bypass crossfade: 0 processed, 1 bypassed
    double mix = 0.0;
};

/** What the meters show, channel A then B; a mono engine repeats A. */
struct Display
{
    float grDb[2] = { 0.0f, 0.0f };
    float inDb[2] = { -100.0f, -100.0f };
    float outDb[2] = { -100.0f, -100.0f };
    float gate[2] = { 0.0f, 0.0f };
};

/** Coefficients that depend only on the engine rate, computed once by prepare. */
struct RateConstants
{
    double rate = 0.0;
    double peakRelease = 0.0;
    double meanSquareCoef = 0.0;
    double rmsFastUp = 0.0, rmsFastDown = 0.0, rmsSlowUp = 0.0, rmsSlowDown = 0.0;
    double gateFollowCoef = 0.0, gateOpenStep = 0.0;
    double mixStep = 0.0;
    double meterFallDb = 0.0, meterFallFactor = 0.0;
    double dcPole = 0.0;
};

/** Settings-derived constants of one strip, computed once per process call. */
struct StripConstants
{
    double slope = 0.0;
    double attackCoef = 0.0, releaseCoef = 0.0;
    double peakBelowKnee = 0.0;       // a peak level below this is certainly below the knee
    double meanSquareBelowKnee = 0.0; // the same for the RMS mean square
    double gateCloseLevel = 0.0;      // gate follower level 2 dB under the threshold
    double gateOpenLevel = 0.0;       // gate follower level at the threshold
    double gateCloseStep = 0.0;
    double outputGain = 1.0;
};

class Engine
{
public:
    /** An engine prepared for 48 kHz with the default settings. */
    Engine() noexcept;

    /** Computes every rate-dependent coefficient for the engine rate (twice the host rate). */
    void prepare (double engineRate) noexcept;

    /** Clears detector, gate and DC state and the display values; the meter holds are kept. */
    void reset() noexcept;

    /** The settings the next process call runs on. */
    void setParams (const Params& p) noexcept { params = p; }
    const Params& getParams() const noexcept { return params; }

    /** Processes numSamples frames in place at the engine rate. Audio thread; allocates nothing. */
    void process (float* const* io, int numChannels, const float* const* key, int numKeyChannels,
                  int numSamples) noexcept;

    /** Detector and gain computer for one channel and one sample; returns the reduction in dB. */
    double compDetect (int channel, double x, const ChannelParams& p) noexcept;

    /** The meter readings after the last process call. */
    const Display& display() const noexcept { return shown; }

    /** Detector, gate, DC and crossfade state of one channel (0 or 1). */
    const ChannelState& state (int channel) const noexcept { return chan[channel]; }

    double getRate() const noexcept { return rc.rate; }

private:
    /** Work is done in blocks of this many samples: the arrays below hold one. */
    static constexpr int kBlock = 256, kStride = kBlock + vec::kPad;

    /** What stays the same for every block of one process call. */
    struct Block
    {
        int n;
        bool linked, useKey;
        int keyCh[2];
        double inGain[2], outGain[2];
        const ChannelParams* settings[2];
        const StripConstants* consts[2];
        MeterHold* inMeter;
        MeterHold* outMeter;
    };

    /** One block's intermediate values, per channel (or per detector). */
    struct Work
    {
        alignas (64) double x[2][kStride];   // the input after level and saturation
        alignas (64) double key[2][kStride]; // the key input at the operating level
        alignas (64) double level[2][kStride];    // what the detector and gate follow
        alignas (64) double detector[2][kStride]; // envelope or mean square
        alignas (64) double target[2][kStride];   // reduction the detector heads for, dB
        alignas (64) double reduction[2][kStride]; // dB
        alignas (64) double gain[2][kStride];
        alignas (64) double gate[2][kStride];
        alignas (64) double y[2][kStride], z[2][kStride], f[2][kStride];
        alignas (64) double mix[2][kStride]; // the crossfade, while it moves
    };

    /** The meters' fall over part of a block, from the engine rate. */
    struct FallTables
    {
        alignas (64) double powers[kStride]; // the linear fall over k samples
        alignas (64) double ramp[kStride];   // k + 1 falls in dB
    };

    void processBlock (const Block& b, float* const* io, const float* const* key, int start, int len) noexcept;
    template <int N> void detectorLevels (int len) noexcept;
    template <int N> void smooth (int len) noexcept;
    template <int N> void blockDc (const Block& b, int len) noexcept;
    void blockMeters (const Block& b, const bool ramping[2], int len) noexcept;

    RateConstants rc;
    Params params;
    ChannelState chan[2];
    Display shown;
    // The level meters' holds, kept from call to call with their thresholds (see MeterHold).
    MeterHold inMeter[2], outMeter[2];
    double grHold[2] = { 0.0, 0.0 };
    StripConstants strips[2];
    ChannelParams stripsFrom[2]; // the settings strips were computed from, at the current rate
    bool stripsCurrent = false;
    FallTables falls{};
    Work work{};
};
} // namespace a8526
