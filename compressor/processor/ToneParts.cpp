#include "ToneParts.h"

namespace
{
// Where the later parts of a 2048-tap response begin, in taps (longer responses scale them): the
// direct part is short enough to stay cheap, the short partitions keep the work per call small,
// the long ones keep the work per sample small over most of the response.
constexpr int kTapsPerScale = 2048, kShortPartAt = 64, kLongPartAt = 512;
// Pieces shorter than this take the direct part as one dot product per sample.
constexpr int kDotProductsBelow = 16;
} // namespace

void ToneParts::Part::prepare (const float* response, int length, int partitionLength, double sampleRate,
                               juce::dsp::ConvolutionMessageQueue& queue)
{
    partition = partitionLength;
    juce::AudioBuffer<float> part (1, length);
    part.copyFrom (0, 0, response, length);
    // Loaded before the convolution is prepared: preparing runs the queued load itself, so the
    // response is in place from the first sample.
    convolution = std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::Latency{ partition }, queue);
    convolution->loadImpulseResponse (std::move (part), sampleRate, juce::dsp::Convolution::Stereo::no,
                                      juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    convolution->prepare ({ sampleRate, static_cast<juce::uint32> (partition), kChannels });
    jassert (convolution->getLatency() == partition);
    output.setSize (kChannels, partition);
}

juce::dsp::AudioBlock<float> ToneParts::Part::process (const juce::dsp::AudioBlock<float>& input) noexcept
{
    auto out = juce::dsp::AudioBlock<float> (output)
                   .getSubsetChannelBlock (0, input.getNumChannels())
                   .getSubBlock (0, input.getNumSamples());
    out.copyFrom (input);
    convolution->process (juce::dsp::ProcessContextReplacing<float> (out));
    return out;
}

void ToneParts::prepare (const float* response, int taps, double sampleRate, juce::dsp::ConvolutionMessageQueue& queue)
{
    const int scale = taps / kTapsPerScale;
    directTaps = kShortPartAt * scale;
    const int longAt = kLongPartAt * scale;
    reversed.assign (response, response + directTaps);
    std::reverse (reversed.begin(), reversed.end());
    for (auto& line : lines)
        line.assign (static_cast<size_t> (2 * directTaps - 1), 0.0f); // pieces are at most directTaps long
    shortPart.prepare (response + directTaps, longAt - directTaps, directTaps, sampleRate, queue);
    longPart.prepare (response + longAt, taps - longAt, longAt, sampleRate, queue);
}

void ToneParts::reset() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    shortPart.convolution->reset();
    longPart.convolution->reset();
}

void ToneParts::process (juce::dsp::AudioBlock<float> block) noexcept
{
    throughPart (longPart, block, &ToneParts::processShort);
}

void ToneParts::processShort (juce::dsp::AudioBlock<float> piece) noexcept
{
    throughPart (shortPart, piece, &ToneParts::processDirect);
}

void ToneParts::throughPart (Part& part, juce::dsp::AudioBlock<float> block, Earlier earlier) noexcept
{
    const auto length = block.getNumSamples(), step = static_cast<size_t> (part.partition);
    for (size_t offset = 0; offset < length; offset += step)
    {
        auto piece = block.getSubBlock (offset, std::min (length - offset, step));
        const auto later = part.process (piece);
        (this->*earlier) (piece);
        piece.add (later);
    }
}

void ToneParts::processDirect (juce::dsp::AudioBlock<float> piece) noexcept
{
    const int n = directTaps, m = static_cast<int> (piece.getNumSamples());
    for (size_t c = 0; c < piece.getNumChannels(); ++c)
    {
        // The line holds the n - 1 inputs before the piece, then the piece.
        float* line = lines[c].data();
        float* y = piece.getChannelPointer (c);
        std::copy (y, y + m, line + n - 1);
        if (m < kDotProductsBelow)
            for (int i = 0; i < m; ++i) // each output one dot product, in eight partial sums
            {
                const float* x = line + i;
                float sum[8]{};
                for (int k = 0; k < n; k += 8)
                    for (int j = 0; j < 8; ++j)
                        sum[j] += reversed[static_cast<size_t> (k + j)] * x[k + j];
                y[i] = ((sum[0] + sum[1]) + (sum[2] + sum[3])) + ((sum[4] + sum[5]) + (sum[6] + sum[7]));
            }
        else // each tap adds its share to every output at once
        {
            std::fill (y, y + m, 0.0f);
            for (int k = 0; k < n; ++k)
            {
                const float tap = reversed[static_cast<size_t> (n - 1 - k)];
                const float* x = line + n - 1 - k;
                for (int i = 0; i < m; ++i)
                    y[i] += tap * x[i];
            }
        }
        std::copy (line + m, line + m + n - 1, line);
    }
}
