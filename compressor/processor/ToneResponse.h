#pragma once
// The fixed tone response as the programme passes it, at no latency and at a cost that follows
// each call's length, whatever pattern of block lengths the host keeps to.

#include "compressor/dsp/Convolver.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

class ToneResponse
{
public:
    static constexpr int kChannels = 2;

    /** Puts the response for the rate in place (the table's own at its rates, designed for any
        other); false when no transform could be planned for it. Message thread, never while
        processing. */
    bool prepare (double sampleRate);

    /** Filters one or two channels in place, any length. Audio thread; allocates nothing. */
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    /** Taps of the response in use. */
    int size() const noexcept { return taps; }

    /** The response at a rate: the table's, or the design for a rate off the table, made once per
        process and shared by every instance at that rate. Message thread. */
    static std::shared_ptr<const std::vector<float>> responseFor (double sampleRate);

private:
    a8526::Convolver convolver;
    int taps = 0;
};
