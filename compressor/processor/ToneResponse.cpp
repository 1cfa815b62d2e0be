#include "ToneResponse.h"

#include "compressor/dsp/ToneDesign.h"
#include "compressor/dsp/irdata.h"

namespace
{
// The way changes when the average host block (over about this many calls) crosses a fraction of
// the longest block: parts below a fifth, whole blocks above a third. Between, it stays, so a host
// on the boundary does not switch back and forth. A longest block this short or shorter costs
// little per call either way.
constexpr float kAverageOver = 16.0f, kPartsBelow = 0.2f, kWholeAbove = 0.34f;
constexpr int kPartsPayAbove = 128;
} // namespace

void ToneResponse::prepare (double sampleRate, int maxChunkLength)
{
    // The table's responses at their own rates; any other rate gets the curve designed for it,
    // since resampling a short minimum-phase response to a distant rate bends the curve.
    const int nearest = irdata::nearestRate (sampleRate);
    const bool onTable = irdata::kRates[static_cast<std::size_t> (nearest)] == sampleRate;
    const auto designed = onTable ? std::vector<float>{} : irdata::designResponse (sampleRate);
    const float* response = onTable ? irdata::kIR[nearest] : designed.data();
    taps = onTable ? irdata::kTaps : static_cast<int> (designed.size());
    maxChunk = maxChunkLength;

    // Loaded before the convolution is prepared: preparing runs the queued load itself, so the
    // response is in place from the first sample.
    juce::AudioBuffer<float> all (1, taps);
    all.copyFrom (0, 0, response, taps);
    whole.reset();
    whole.loadImpulseResponse (std::move (all), sampleRate, juce::dsp::Convolution::Stereo::no,
                               juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    whole.prepare ({ sampleRate, static_cast<juce::uint32> (maxChunk), kChannels });
    fine.prepare (response, taps, sampleRate, queue);

    for (auto& h : history)
        h.assign (static_cast<size_t> (taps), 0.0f);
    historyPos = 0;
    scratch.setSize (kChannels, maxChunk);
    parts = false;
    partsPay = maxChunk > kPartsPayAbove;
    averageLength = static_cast<float> (maxChunk);
}

void ToneResponse::process (juce::dsp::AudioBlock<float> block) noexcept
{
    chooseWay (block.getNumSamples());
    remember (block);
    run (block);
}

void ToneResponse::run (juce::dsp::AudioBlock<float> block) noexcept
{
    if (parts)
        fine.process (block);
    else
        whole.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void ToneResponse::remember (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto n = static_cast<int> (block.getNumSamples());
    for (int i = 0; i < n;)
    {
        const int run = std::min (n - i, taps - historyPos);
        for (size_t c = 0; c < block.getNumChannels(); ++c)
            std::copy_n (block.getChannelPointer (c) + i, run, history[c].data() + historyPos);
        historyPos = (historyPos + run) % taps;
        i += run;
    }
}

void ToneResponse::chooseWay (size_t length) noexcept
{
    if (! partsPay)
        return;
    averageLength += (static_cast<float> (length) - averageLength) / kAverageOver;
    const bool wanted = parts ? averageLength < kWholeAbove * static_cast<float> (maxChunk)
                              : averageLength < kPartsBelow * static_cast<float> (maxChunk);
    if (wanted == parts)
        return;

    // The new way starts from silence and hears the last `taps` inputs, oldest first; what it
    // makes of them was already heard.
    parts = wanted;
    if (parts)
        fine.reset();
    else
        whole.reset();
    for (int done = 0; done < taps;)
    {
        const int n = std::min ({ maxChunk, taps - done, taps - (historyPos + done) % taps });
        for (int c = 0; c < kChannels; ++c)
            std::copy_n (history[c].data() + (historyPos + done) % taps, n, scratch.getWritePointer (c));
        const auto replay = juce::dsp::AudioBlock<float> (scratch).getSubBlock (0, static_cast<size_t> (n));
        run (replay);
        done += n;
    }
}
