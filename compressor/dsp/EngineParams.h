#pragma once
// The per-chunk parameter snapshot in engineering units. The member initialisers are the
// engine's settings from construction until the first prepare.

namespace a8526
{
struct ChannelParams
{
    double thresholdDbu = 0.0;
    double ratioPos = 0.375;
    double attackMs = 10.0;
    double releaseMs = 200.0;
    double outputDb = 0.0;
    bool rmsMode = false;
    bool softKnee = true;
    bool bypass = false;
    bool gateOn = false;
    double gateThresholdDbu = -60.0;
    double gateRateMs = 200.0;
    bool minus10 = false;

    bool operator== (const ChannelParams&) const = default;
};

struct Params
{
    ChannelParams ch[2];
    bool link = true;
    bool key = false;
};
} // namespace a8526
