#include "ToneResponse.h"

#include "compressor/dsp/ToneDesign.h"
#include "compressor/dsp/irdata.h"

namespace
{
// The way follows the average host block (over about this many calls): in parts below 16 samples,
// short blocks below a third of the longest, whole blocks above. The way in use keeps a quarter
// more room on each side, so a host on a boundary does not switch back and forth. With a longest
// block this short or shorter, every call costs little in the one way.
constexpr float kAverageOver = 16.0f, kPartsBelow = 16.0f, kShortBelow = 1.0f / 3.0f, kKeepRoom = 1.25f;
constexpr int kShortBlock = 64, kSwitchesAbove = 2 * kShortBlock;

void load (juce::dsp::Convolution& convolution, const float* response, int taps, double sampleRate, int block)
{
    // Loaded before the convolution is prepared: preparing runs the queued load itself, so the
    // response is in place from the first sample.
    juce::AudioBuffer<float> all (1, taps);
    all.copyFrom (0, 0, response, taps);
    convolution.reset();
    convolution.loadImpulseResponse (std::move (all), sampleRate, juce::dsp::Convolution::Stereo::no,
                                     juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    convolution.prepare ({ sampleRate, static_cast<juce::uint32> (block), ToneResponse::kChannels });
}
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

    load (whole, response, taps, sampleRate, maxChunk);
    switches = maxChunk > kSwitchesAbove;
    if (switches)
    {
        load (shortWhole, response, taps, sampleRate, kShortBlock);
        fine.prepare (response, taps, sampleRate, queue);
    }

    for (auto& h : history)
        h.assign (static_cast<size_t> (taps), 0.0f);
    historyPos = 0;
    scratch.setSize (kChannels, maxChunk);
    current = Way::wholeBlocks;
    averageLength = static_cast<float> (maxChunk);
}

void ToneResponse::process (juce::dsp::AudioBlock<float> block) noexcept
{
    if (switches) // only a switch replays the last inputs
    {
        chooseWay (block.getNumSamples());
        remember (block);
    }
    run (block);
}

void ToneResponse::run (juce::dsp::AudioBlock<float> block) noexcept
{
    if (current == Way::parts)
        fine.process (block);
    else if (current == Way::wholeBlocks)
        whole.process (juce::dsp::ProcessContextReplacing<float> (block));
    else
        for (size_t offset = 0; offset < block.getNumSamples(); offset += kShortBlock)
        {
            auto piece = block.getSubBlock (offset, std::min<size_t> (kShortBlock, block.getNumSamples() - offset));
            shortWhole.process (juce::dsp::ProcessContextReplacing<float> (piece));
        }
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

ToneResponse::Way ToneResponse::wayFor (float length) const noexcept
{
    // The way in use holds on until the average is a quarter past its bounds.
    const float lower = current == Way::parts ? kKeepRoom : current == Way::shortBlocks ? 1.0f / kKeepRoom : 1.0f;
    const float upper = current == Way::shortBlocks ? kKeepRoom : current == Way::wholeBlocks ? 1.0f / kKeepRoom : 1.0f;
    if (length < kPartsBelow * lower)
        return Way::parts;
    return length < kShortBelow * static_cast<float> (maxChunk) * upper ? Way::shortBlocks : Way::wholeBlocks;
}

void ToneResponse::chooseWay (size_t length) noexcept
{
    averageLength += (static_cast<float> (length) - averageLength) / kAverageOver;
    const Way wanted = wayFor (averageLength);
    if (wanted == current)
        return;

    // The new way starts from silence and hears the last `taps` inputs, oldest first; what it
    // makes of them was already heard.
    current = wanted;
    if (current == Way::parts)
        fine.reset();
    else
        (current == Way::wholeBlocks ? whole : shortWhole).reset();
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
