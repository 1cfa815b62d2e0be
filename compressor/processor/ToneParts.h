#pragma once
// A response convolved in three parts: its first taps as a direct filter, the taps after them
// through a convolution of short partitions, the rest through one of long partitions. Each
// convolution is delayed by as many samples as the parts before it hold, so together they
// convolve with the whole response at no latency, and a call costs in proportion to its length:
// the convolutions transform once per partition, never per call.

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

class ToneParts
{
public:
    static constexpr int kChannels = 2;

    /** Splits a response of `taps` taps (a multiple of 2048) for the rate. Message thread. */
    void prepare (const float* response, int taps, double sampleRate, juce::dsp::ConvolutionMessageQueue& queue);
    void reset() noexcept;

    /** Filters one or two channels in place, any length. Audio thread; allocates nothing. */
    void process (juce::dsp::AudioBlock<float> block) noexcept;

private:
    /** A later part of the response: a convolution delayed by its partition length. */
    struct Part
    {
        std::unique_ptr<juce::dsp::Convolution> convolution; // its latency is fixed at construction
        juce::AudioBuffer<float> output;
        int partition = 0;

        void prepare (const float* taps, int length, int partitionLength, double sampleRate,
                      juce::dsp::ConvolutionMessageQueue& queue);
        /** Convolves input (at most one partition) into output's first samples. */
        juce::dsp::AudioBlock<float> process (const juce::dsp::AudioBlock<float>& input) noexcept;
    };

    /** The parts before a later part, filtering in place. */
    using Earlier = void (ToneParts::*) (juce::dsp::AudioBlock<float>) noexcept;
    /** Runs block through a later part a partition at a time, and through the earlier parts. */
    void throughPart (Part& part, juce::dsp::AudioBlock<float> block, Earlier earlier) noexcept;
    void processShort (juce::dsp::AudioBlock<float> piece) noexcept;
    void processDirect (juce::dsp::AudioBlock<float> piece) noexcept;

    int directTaps = 0;
    std::vector<float> reversed;         // the first taps, last one first
    std::vector<float> lines[kChannels]; // per channel: the inputs the direct part reads
    Part shortPart, longPart;
};
