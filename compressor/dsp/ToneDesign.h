#pragma once
// The fixed tone response realised at any sample rate: the same design the generator of the
// table (gen_irdata.py) runs for the reference rates, run here for a rate off the table, so that
// every rate gets the magnitude curve itself rather than a resampled response.

#include <vector>

namespace irdata
{
/** Taps of the response designed for a rate: the table's length, doubled above 192 kHz as often
    as keeps it as long in time as the 192 kHz response (the low end needs that length). */
int designedTaps (double sampleRate) noexcept;

/** The minimum-phase response that meets the magnitude table at sampleRate: designed from the
    curve, then pulled onto it at the table's frequencies below Nyquist. Allocates; a few
    milliseconds at 48 kHz. Message thread. */
std::vector<float> designResponse (double sampleRate);
} // namespace irdata
