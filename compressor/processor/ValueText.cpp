/*
 * Turns parameter values into text with units through two snprintf helpers. Ratio and gate receive
 * control positions, which are first mapped to a slope or a threshold.
 */
#include "ValueText.h"

#include "GateScale.h"
#include "compressor/dsp/Ratio.h"

#include <cstdio>

namespace pid
{
namespace
{
/** Fixed-point text with the given number of decimals, as a stream prints a double. */
juce::String fixed (double x, int decimals)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", decimals, x);
    return text;
}

/** A stream's default text for a double: six significant digits, no trailing zeros. */
juce::String general (double x)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%g", x);
    return text;
}

juce::String signedFixed (double x, const char* unit)
{
    // A negative number brings its own sign and zero gets none: 3 gives "+3.0", 0 gives "0.0".
    return juce::String (x > 0.0 ? "+" : "") + fixed (x, 1) + unit;
}

constexpr double kInfiniteSlope = 0.9999;
constexpr double kLargestShownRatio = 1e6;
} // namespace

juce::String fmtDbu (float x, int) { return signedFixed (x, " dBu"); }

juce::String fmtDb (float x, int) { return signedFixed (x, " dB"); }

juce::String fmtMs (float value, int)
{
    const double x = value;
    if (x < 1000.0)
    {
        // Decimals shrink as the number grows: 5 gives "5.00 ms", 50 "50.0 ms" and 250 "250 ms";
        // 1500 falls through to "1.50 s".
        const juce::String number = x < 10.0 ? fixed (x, 2) : x < 100.0 ? fixed (x, 1) : general (x);
        return number + " ms";
    }
    return fixed (x / 1000.0, 2) + " s";
}

juce::String fmtRatio (float position, int)
{
    const double slope = a8526::ratioSlope (position);
    // Tested before the division, which has a zero divisor at slope 1.
    if (slope >= kInfiniteSlope)
        return juce::CharPointer_UTF8 ("\xe2\x88\x9e:1");
    const double r = 1.0 / (1.0 - slope);
    if (r > kLargestShownRatio)
        return juce::CharPointer_UTF8 ("\xe2\x88\x9e:1");
    // Slope 0.75 gives 4 and "4.0:1"; slope 0.95 gives 20 and "20:1".
    return (r < 10.0 ? fixed (r, 1) : general (r)) + ":1";
}

juce::String fmtGate (float position, int)
{
    if (! gateIsOn (position))
        return "OFF";
    return fmtDbu (gateThresholdDbu (position));
}
} // namespace pid
