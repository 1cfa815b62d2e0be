#pragma once
// The fixed tone response as the programme passes it, at no latency, in one of three ways chosen
// by how long the host's blocks are. The framework's convolution costs per call what a block of
// the length it is prepared for costs, whatever the call's length: long blocks go through one
// prepared for the longest block, medium ones through one prepared for short blocks, and very
// short ones through the response in parts (ToneParts), whose cost follows the call's length.
// All are exact, so switching ways only needs the new way to know the last inputs: it is run
// over them first (kept in a ring), and the output goes on unbroken.

#include "ToneParts.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

class ToneResponse
{
public:
    static constexpr int kChannels = 2;

    /** Puts the response for the rate in place (the table's own at its rates, designed for any
        other) for blocks of up to maxChunk samples. Message thread, never while processing. */
    void prepare (double sampleRate, int maxChunk);

    /** Filters one or two channels in place, at most maxChunk samples. Audio thread; allocates
        nothing. */
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    /** Taps of the response in use. */
    int size() const noexcept { return taps; }
    enum class Way
    {
        parts,
        shortBlocks,
        wholeBlocks
    };
    /** The way the last block went (for tests). */
    Way way() const noexcept { return current; }

private:
    void remember (const juce::dsp::AudioBlock<float>& block) noexcept;
    void chooseWay (size_t length) noexcept;
    Way wayFor (float length) const noexcept;
    void run (juce::dsp::AudioBlock<float> block) noexcept;

    juce::dsp::ConvolutionMessageQueue queue; // first: the convolutions below use it
    juce::dsp::Convolution whole{ queue }, shortWhole{ queue };
    ToneParts fine;
    Way current = Way::wholeBlocks;
    bool switches = false;
    int taps = 0, maxChunk = 1;
    float averageLength = 0.0f;

    // The last `taps` inputs per channel, oldest at historyPos, for the switch; and a place to
    // run them through the new way.
    std::vector<float> history[kChannels];
    int historyPos = 0;
    juce::AudioBuffer<float> scratch;
};
