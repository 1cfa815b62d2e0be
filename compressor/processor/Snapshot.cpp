#include "Snapshot.h"

#include "GateScale.h"
#include "Parameters.h"

namespace
{
bool on (const std::atomic<float>* p) noexcept { return p->load (std::memory_order_relaxed) > 0.5f; }

double raw (const std::atomic<float>* p) noexcept { return p->load (std::memory_order_relaxed); }
} // namespace

Snapshot::Snapshot (juce::AudioProcessorValueTreeState& tree)
{
    for (int s = 0; s < 2; ++s)
    {
        const auto get = [&] (const char* base) { return tree.getRawParameterValue (pid::strip (base, s)); };
        strips[s] = { get ("thr"),  get ("ratio"), get ("atk"), get ("rel"),  get ("out"),  get ("rms"),
                      get ("soft"), get ("byp"),   get ("m10"), get ("gthr"), get ("grate") };
    }
    link = tree.getRawParameterValue (pid::kLink);
    key = tree.getRawParameterValue (pid::kKey);
}

a8526::Params Snapshot::read() const noexcept
{
    a8526::Params p;
    for (int s = 0; s < 2; ++s)
    {
        const Strip& src = strips[s];
        a8526::ChannelParams& c = p.ch[s];
        c.thresholdDbu = raw (src.thr);
        c.ratioPos = raw (src.ratio);
        c.attackMs = raw (src.atk);
        c.releaseMs = raw (src.rel);
        c.outputDb = raw (src.out);
        c.rmsMode = on (src.rms);
        c.softKnee = on (src.soft);
        c.bypass = on (src.byp);
        c.minus10 = on (src.m10);
        const float gate = src.gthr->load (std::memory_order_relaxed);
        c.gateOn = pid::gateIsOn (gate);
        c.gateThresholdDbu = pid::gateThresholdDbu (gate);
        c.gateRateMs = raw (src.grate);
    }
    p.link = on (link);
    p.key = on (key);
    return p;
}
