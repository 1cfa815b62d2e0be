#pragma once
// The two-channel dynamics engine, run at twice the host rate: operating level and saturation,
// detection, gate, stereo link, gain with colour, DC blocking, output gain, bypass crossfade and
// meter ballistics. Plain C++; single-threaded (the audio thread, or prepare while stopped).

#include "EngineParams.h"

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
};

/** Settings-derived constants of one strip, computed once per process call. */
struct StripConstants
{
    double slope = 0.0;
    double attackCoef = 0.0, releaseCoef = 0.0;
    double rmsFastUp = 0.0, rmsFastDown = 0.0, rmsSlowUp = 0.0, rmsSlowDown = 0.0;
    double meanSquareCoef = 0.0;
    double peakBelowKnee = 0.0;       // a peak level below this is certainly below the knee
    double meanSquareBelowKnee = 0.0; // the same for the RMS mean square
    double gateCloseLevel = 0.0;      // gate follower level 2 dB under the threshold
    double gateOpenLevel = 0.0;       // gate follower level at the threshold
    double gateFollowCoef = 0.0;
    double gateOpenStep = 0.0, gateCloseStep = 0.0;
    double outputGain = 1.0;
};

class Engine
{
public:
    Engine() = default;

    /** Processes numSamples frames in place at the engine rate. Audio thread; allocates nothing. */
    void process (float* const* io, int numChannels, const float* const* key, int numKeyChannels,
                  int numSamples) noexcept;

    /** Detector and gain computer for one channel and one sample; returns the reduction in dB. */
    double compDetect (int channel, double x, const ChannelParams& p) noexcept;

    /** Clears detector, gate and DC state and the display values; the meter holds are kept. */
    void reset() noexcept;

    double sampleRate = 48000.0;
    double peakRelease = 0.997;
    Params params;
    ChannelState chan[2];
    float shownGrDb[2] = { 0.0f, 0.0f };
    float shownInDb[2] = { -100.0f, -100.0f };
    float shownOutDb[2] = { -100.0f, -100.0f };
    float shownGate[2] = { 0.0f, 0.0f };
    double mix[2] = { 0.0, 0.0 };
    double inHold[2] = { -100.0, -100.0 };
    double outHold[2] = { -100.0, -100.0 };
    double grHold[2] = { 0.0, 0.0 };

private:
    StripConstants constantsFor (const ChannelParams& p) const noexcept;
    double detect (ChannelState& s, double x, const ChannelParams& p, const StripConstants& c) const noexcept;
    double gate (ChannelState& s, double m, const ChannelParams& p, const StripConstants& c) const noexcept;
};
} // namespace a8526
