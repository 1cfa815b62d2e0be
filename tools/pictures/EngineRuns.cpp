/*
 * Feeds a sine tone to the compressor engine and turns the results into curves: output against
 * input level, and gain reduction or gain over time. The three public functions share runTone,
 * which builds a new engine for each run, so no state carries over between runs. They differ in
 * the level they ask for at each millisecond and in what their callback keeps.
 */
#include "EngineRuns.h"

#include "compressor/dsp/Engine.h"

#include <cmath>
#include <memory>

namespace pictures
{
namespace
{
constexpr double kEngineRate = 96000.0; // twice a 48 kHz host
// Has to stay kEngineRate / 1000. At 1 kHz a block is then exactly one cycle, so each block's peak
// covers a whole wave.
constexpr int kPerMs = 96;
constexpr double kToneHz = 1000.0;
constexpr float kFullScaleDbu = 18.0f;
constexpr int kSettleMs = 300; // long enough for the fastest release shown to settle
constexpr int kMeasureMs = 20;

// Full scale, 18 dBu, gives 1.0, and -2 dBu gives 0.1.
float dbuToGain (float dbu) { return std::pow (10.0f, (dbu - kFullScaleDbu) / 20.0f); }
// The floor turns silence into -180 dB instead of minus infinity.
float toDb (float gain) { return 20.0f * std::log10 (std::max (gain, 1e-9f)); }

/** Runs the tone through a fresh engine one millisecond at a time; after each, calls
    each (ms, input peak, output peak, engine). */
void runTone (const a8526::ChannelParams& strip, int totalMs, const std::function<float (int)>& levelAt,
              const std::function<void (int, float, float, const a8526::Engine&)>& each)
{
    auto engine = std::make_unique<a8526::Engine>();
    engine->prepare (kEngineRate);
    a8526::Params params;
    params.ch[0] = params.ch[1] = strip;
    params.link = false;
    engine->setParams (params);
    engine->reset();
    std::vector<float> block (kPerMs);
    // Runs on across blocks to keep the phase continuous. Each block starts at a zero crossing, so
    // level changes fall there too.
    long long frame = 0;
    for (int ms = 0; ms < totalMs; ++ms)
    {
        const float amplitude = dbuToGain (levelAt (ms));
        for (auto& sample : block)
            sample = amplitude
                * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * kToneHz
                                                * static_cast<double> (frame++) / kEngineRate));
        float* io[] = { block.data() };
        // Works in place: afterwards the block holds the output, which is why the input peak is
        // passed on as amplitude.
        engine->process (io, 1, nullptr, 0, kPerMs);
        float peak = 0.0f;
        for (const float sample : block)
            peak = std::max (peak, std::abs (sample));
        each (ms, amplitude, peak, *engine);
    }
}
} // namespace

// The last step already begun wins, so steps must be in time order and not empty. With steps at 0
// and 100 ms, 99 still gives the first level.
float Steps::levelAt (int ms) const
{
    float level = steps.front().dbu;
    for (const auto& step : steps)
        if (step.fromMs <= ms)
            level = step.dbu;
    return level;
}

Points staticCurve (const a8526::ChannelParams& strip, float fromDbu, float toDbu, float stepDb)
{
    Points curve;
    // The small margin keeps the last point when repeated float additions overshoot toDbu
    // slightly.
    for (float in = fromDbu; in <= toDbu + 1e-3f; in += stepDb)
    {
        float outPeak = 0.0f;
        runTone (
            strip, kSettleMs + kMeasureMs, [in] (int) { return in; },
            [&] (int ms, float, float peak, const a8526::Engine&)
            {
                if (ms >= kSettleMs)
                    outPeak = std::max (outPeak, peak);
            });
        // Undoes dbuToGain: a peak of 0.1 is -20 dB, so -2 dBu.
        curve.push_back ({ in, toDb (outPeak) + kFullScaleDbu });
    }
    return curve;
}

Points reductionOverTime (const a8526::ChannelParams& strip, const Steps& tone)
{
    Points curve;
    runTone (
        strip, tone.totalMs, [&] (int ms) { return tone.levelAt (ms); },
        [&] (int ms, float, float, const a8526::Engine& e) {
            curve.push_back ({ static_cast<float> (ms), -static_cast<float> (e.state (0).grDb) });
        });
    return curve;
}

Points gainOverTime (const a8526::ChannelParams& strip, const Steps& tone)
{
    Points curve;
    runTone (
        strip, tone.totalMs, [&] (int ms) { return tone.levelAt (ms); },
        [&] (int ms, float in, float out, const a8526::Engine&) {
            // Ratio of the same millisecond's peaks: 0.5 out for 1.0 in gives about -6 dB.
            curve.push_back ({ static_cast<float> (ms), toDb (out / in) });
        });
    return curve;
}
} // namespace pictures
