/*
 * Looks the parameters up by id once, at construction, and keeps pointers to them, so read() fills
 * the engine's Params without a search. Each value passes through Source::get(), which swaps a
 * non-finite one for the stored default. The snapshot does not own the parameters, so they must
 * outlive it.
 */
#include "Snapshot.h"

#include "GateScale.h"
#include "Parameters.h"

#include <cmath>

float Snapshot::Source::get() const noexcept
{
    if (number != nullptr)
    {
        const float v = number->get();
        return std::isfinite (v) ? v : fallback;
    }
    const float v = static_cast<const juce::AudioProcessorParameter*> (toggle)->getValue();
    // A toggle's raw value snaps at the midpoint: 0.5 reads as 1, 0.49 as 0.
    return std::isfinite (v) ? (v >= 0.5f ? 1.0f : 0.0f) : fallback;
}

Snapshot::Snapshot (juce::AudioProcessorValueTreeState& tree)
{
    const auto source = [&tree] (const juce::String& id)
    {
        // Each id must name an existing float or bool parameter; the cast that does not match
        // leaves its pointer null, and get() picks by that.
        const auto* parameter = tree.getParameter (id);
        return Source{ dynamic_cast<const juce::AudioParameterFloat*> (parameter),
                       dynamic_cast<const juce::AudioParameterBool*> (parameter),
                       parameter->convertFrom0to1 (parameter->getDefaultValue()) };
    };
    for (int s = 0; s < 2; ++s)
    {
        const auto get = [&] (const char* base) { return source (pid::strip (base, s)); };
        // The order must follow Strip's declaration: all members share one type, so a swap would
        // still compile.
        strips[s] = { get ("thr"),  get ("ratio"), get ("atk"), get ("rel"),  get ("out"),  get ("rms"),
                      get ("soft"), get ("byp"),   get ("m10"), get ("gthr"), get ("grate") };
    }
    link = source (pid::kLink);
    key = source (pid::kKey);
}

a8526::Params Snapshot::read() const noexcept
{
    a8526::Params p;
    for (int s = 0; s < 2; ++s)
    {
        const Strip& src = strips[s];
        a8526::ChannelParams& c = p.ch[s];
        c.thresholdDbu = src.thr.get();
        c.ratioPos = src.ratio.get();
        c.attackMs = src.atk.get();
        c.releaseMs = src.rel.get();
        c.outputDb = src.out.get();
        c.rmsMode = src.rms.on();
        c.softKnee = src.soft.on();
        c.bypass = src.byp.on();
        c.minus10 = src.m10.on();
        // Read once, so the gate's switch and threshold come from the same position even if the
        // host moves it meanwhile.
        const float gate = src.gthr.get();
        c.gateOn = pid::gateIsOn (gate);
        c.gateThresholdDbu = pid::gateThresholdDbu (gate);
        c.gateRateMs = src.grate.get();
    }
    p.link = link.on();
    p.key = key.on();
    return p;
}
