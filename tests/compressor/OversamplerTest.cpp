#include "compressor/dsp/HalfBand.h"
#include "compressor/processor/ProgrammeChain.h"
#include "support/EveryTarget.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

// The chain's own 2x sampler against the framework's oversampler, kept here as the reference:
// the same filters, the same latency and, sample by sample, the same output within 1e-6 of full
// scale for any pattern of block lengths.
namespace
{
constexpr int kMaxBlock = 512, kChannels = 2;
using Reference = juce::dsp::Oversampling<float>;

Reference makeReference() { return Reference (kChannels, 1, Reference::filterHalfBandFIREquiripple, true, true); }

/** Block lengths: whole blocks, single samples, odd lengths and random ones, in turn. */
std::vector<int> blockPattern()
{
    std::vector<int> pattern (6, kMaxBlock);
    pattern.insert (pattern.end(), 70, 1);
    for (int n : { 7, 3, 64, 17, 511, 2, 33, 5 })
        pattern.insert (pattern.end(), 6, n);
    juce::Random random (8526);
    for (int i = 0; i < 60; ++i)
        pattern.push_back (1 + random.nextInt (kMaxBlock));
    return pattern;
}

/** The sampler up and down against the framework's, block by block. */
void compareWithTheFrameworksOversampler()
{
    auto reference = makeReference();
    reference.initProcessing (kMaxBlock);
    a8526::Upsampler2x up;
    a8526::Downsampler2x down;
    up.prepare (ProgrammeChain::upFilter(), kChannels, kMaxBlock);
    down.prepare (ProgrammeChain::downFilter(), kChannels, kMaxBlock);
    EXPECT_EQ ((up.latency() + down.latency()) / 2, 49);
    EXPECT_EQ (reference.getLatencyInSamples(), 49.0f);

    juce::Random random (1);
    std::vector<float> in[kChannels], doubled[kChannels], ours[kChannels];
    for (int c = 0; c < kChannels; ++c)
    {
        in[c].resize (kMaxBlock);
        doubled[c].resize (2 * kMaxBlock);
        ours[c].resize (kMaxBlock);
    }
    float worstUp = 0.0f, worstDown = 0.0f;
    int block = 0;
    for (const int n : blockPattern())
    {
        SCOPED_TRACE ("block " + std::to_string (block++) + " of " + std::to_string (n));
        for (auto& channel : in)
            for (int i = 0; i < n; ++i)
                channel[static_cast<size_t> (i)] = 2.0f * random.nextFloat() - 1.0f;
        const float* inputs[] = { in[0].data(), in[1].data() };
        float* upOut[] = { doubled[0].data(), doubled[1].data() };
        up.process (inputs, upOut, kChannels, n);
        auto expectedUp = reference.processSamplesUp (
            juce::dsp::AudioBlock<const float> (inputs, kChannels, static_cast<size_t> (n)));
        for (int c = 0; c < kChannels; ++c)
            for (int i = 0; i < 2 * n; ++i)
            {
                worstUp =
                    std::max (worstUp, std::abs (doubled[c][static_cast<size_t> (i)] - expectedUp.getSample (c, i)));
                // What the engine might leave: a bent signal, the same in both.
                const float bent = std::tanh (3.0f * expectedUp.getSample (c, i));
                expectedUp.setSample (c, i, bent);
                doubled[c][static_cast<size_t> (i)] = bent;
            }

        float* downOut[] = { ours[0].data(), ours[1].data() };
        down.process (upOut, downOut, kChannels, n);
        std::vector<float> expected[kChannels] = { std::vector<float> (static_cast<size_t> (n)),
                                                   std::vector<float> (static_cast<size_t> (n)) };
        float* expectedOut[] = { expected[0].data(), expected[1].data() };
        juce::dsp::AudioBlock<float> expectedBlock (expectedOut, kChannels, static_cast<size_t> (n));
        reference.processSamplesDown (expectedBlock);
        for (int c = 0; c < kChannels; ++c)
            for (int i = 0; i < n; ++i)
                worstDown = std::max (
                    worstDown, std::abs (ours[c][static_cast<size_t> (i)] - expected[c][static_cast<size_t> (i)]));
    }
    EXPECT_LT (worstUp, 1e-6f);
    EXPECT_LT (worstDown, 1e-6f);
    EXPECT_GT (worstUp + worstDown, 0.0f) << "compared something";
}
} // namespace

TEST (Oversampler, MatchesTheFrameworksOversamplerForAnyBlockPatternOnEveryInstructionSet)
{
    testsupport::onEveryTarget (compareWithTheFrameworksOversampler);
}

// A channel whose input is absent waits: its line resumes where it left off, as the framework's
// oversampler for the key does when the detectors stop listening to it for a while.
TEST (Oversampler, AChannelPassedOverResumesWhereItLeftOff)
{
    a8526::Upsampler2x both, alone;
    both.prepare (ProgrammeChain::upFilter(), 2, kMaxBlock);
    alone.prepare (ProgrammeChain::upFilter(), 1, kMaxBlock);
    juce::Random random (2);
    std::vector<float> x (64), yBoth (128), yAlone (128), spare (128);
    for (int round = 0; round < 6; ++round)
    {
        for (auto& v : x)
            v = random.nextFloat() - 0.5f;
        const bool second = round % 2 == 0;
        const float* inBoth[] = { nullptr, second ? x.data() : nullptr };
        float* outBoth[] = { spare.data(), yBoth.data() };
        both.process (inBoth, outBoth, 2, 64);
        if (! second)
            continue;
        const float* inAlone[] = { x.data() };
        float* outAlone[] = { yAlone.data() };
        alone.process (inAlone, outAlone, 1, 64);
        EXPECT_EQ (yBoth, yAlone) << "round " << round;
    }
}

// Up and back down gives tones across the audio band back unchanged but for 49 samples of delay
// and the passband ripple.
TEST (Oversampler, TheRoundTripReturnsTonesAcrossTheBand)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480, blocks = 20, latency = 49;
    for (const double freq : { 100.0, 1000.0, 10000.0, 20000.0 })
    {
        SCOPED_TRACE (freq);
        a8526::Upsampler2x up;
        a8526::Downsampler2x down;
        up.prepare (ProgrammeChain::upFilter(), 1, block);
        down.prepare (ProgrammeChain::downFilter(), 1, block);
        std::vector<float> in (block * blocks), out (block * blocks), doubled (2 * block);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<float> (
                0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * freq * static_cast<double> (i) / rate));
        for (int b = 0; b < blocks; ++b)
        {
            const float* x[] = { in.data() + b * block };
            float* d[] = { doubled.data() };
            float* y[] = { out.data() + b * block };
            up.process (x, d, 1, block);
            down.process (d, y, 1, block);
        }
        float worst = 0.0f;
        for (size_t i = block * 2; i < out.size(); ++i)
            worst = std::max (worst, std::abs (out[i] - in[i - static_cast<size_t> (latency)]));
        EXPECT_LT (worst, 0.5f * 1e-3f) << "0.01 dB of a 0.5 amplitude tone";
    }
}
