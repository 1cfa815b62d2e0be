#pragma once
// The engine's work that is not recursive, over whole blocks at once: the fastest instruction
// set of the machine is chosen when the library is loaded (any x86-64 CPU runs it). Arrays of
// doubles the engine owns are padded (kPad); the host's float arrays are not.

namespace a8526
{
struct MeterHold;
}

namespace a8526::vec
{
/** Extra doubles after every engine array, so that the last vector of a block stays inside. */
constexpr int kPad = 8;

/** How a detector level becomes a target reduction in dB. */
struct TargetShape
{
    double floor;         // levels below count as this
    double belowKnee;     // a level below this certainly gives no reduction
    double dbPerDecade;   // 20 for a peak level, 10 for a mean square
    double offsetDb;      // added to the level's dB: crest, operating level, minus the threshold
    double slope;         // reduction per dB over the threshold
    bool softKnee;
};

/** out = the input made safe (non-finite as 0, held within ±1000), times gain. */
void loadInput (const float* in, double gain, double* out, int n) noexcept;
/** The saturation curve, in place. */
void softClip (double* v, int n) noexcept;
/** out = |a|, or the larger of |a| and |b| when b is given. */
void magnitude (const double* a, const double* b, double* out, int n) noexcept;
/** The gain computer on a run of detector levels. */
void targets (const double* level, double* out, int n, const TargetShape& shape) noexcept;
/** Linear gain for a reduction in dB (exactly 1 for none). */
void gains (const double* reductionDb, double* out, int n) noexcept;
/** y = x × gain × gate, then the colour that grows with the reduction. */
void colour (const double* x, const double* gain, const double* gate, const double* reductionDb, double* y,
             int n) noexcept;
/** f = z + (x − z) × mix; out = f × outGain, as floats into the host's array. */
void crossfade (const double* x, const double* z, double mix, double outGain, double* f, float* out, int n) noexcept;
/** A meter's peak hold over n signed samples. fallPowers[k] is the hold's linear fall over k
    samples, for k up to n + kPad. Only the samples that may beat the hold take a logarithm. */
void peakHold (const double* v, int n, MeterHold& hold, const double* fallPowers) noexcept;
/** The reduction meter's hold after n samples: it falls by ramp[0] a sample, ramp[i] being
    (i + 1) falls, and the reduction times (1 − mix) raises it. mix is the crossfade per sample,
    or nullptr while it rests at steadyMix. */
double reductionHold (double hold, const double* reduction, const double* mix, double steadyMix, const double* ramp,
                      int n) noexcept;
} // namespace a8526::vec
