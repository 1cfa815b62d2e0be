#pragma once
// The gate threshold knob: 0.04 and below is off, above it runs from -70 to -10 dBu.

#include <algorithm>

namespace pid
{
inline constexpr float kGateOffPosition = 0.04f;

inline bool gateIsOn (float position) noexcept { return position > kGateOffPosition; }

/** Threshold in dBu for a knob position, computed in single precision. */
inline float gateThresholdDbu (float position) noexcept
{
    const float t = std::clamp ((position - kGateOffPosition) / 0.96f, 0.0f, 1.0f);
    return t * 60.0f - 70.0f;
}

/** Knob position for a threshold in dBu, the inverse of gateThresholdDbu. */
inline float gatePosition (float thresholdDbu) noexcept
{
    return kGateOffPosition + std::clamp ((thresholdDbu + 70.0f) / 60.0f, 0.0f, 1.0f) * 0.96f;
}
} // namespace pid
