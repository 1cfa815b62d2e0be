#include "compressor/processor/ToneResponse.h"
#include "ProcessorFixture.h"
#include "compressor/dsp/ToneDesign.h"
#include "compressor/dsp/irdata.h"
#include "compressor/processor/ProgrammeChain.h"
#include "support/EveryTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
struct Point
{
    double hz, db;
};
const Point kTable[]{ { 20, -0.8 },    { 50, -0.1 },    { 100, 0.0 },    { 1000, 0.0 },   { 2000, 0.05 },
                      { 3000, 0.13 },  { 5000, 0.36 },  { 8000, 0.72 },  { 10000, 1.01 }, { 12000, 1.32 },
                      { 15000, 1.60 }, { 18000, 1.89 }, { 20000, 2.21 }, { 24000, 1.87 }, { 30000, 0.85 },
                      { 40000, 0.0 },  { 60000, 0.0 },  { 90000, 0.0 } };

/** The response's length at a rate: 2048 taps up to 192 kHz, twice as many per doubling above
    (the same time span). */
int tapsAt (double rate)
{
    if (rate <= 192000.0)
        return 2048;
    return rate <= 384000.0 ? 4096 : 8192;
}

double gainDb (const float* taps, double rate, double hz, int length = irdata::kTaps)
{
    std::complex<double> sum;
    for (int n = 0; n < length; ++n)
        sum += static_cast<double> (taps[n]) * std::polar (1.0, -2.0 * M_PI * hz * n / rate);
    return 20.0 * std::log10 (std::abs (sum));
}
} // namespace

TEST (ToneResponse, EachRateMeetsTheMagnitudeTableAndIsMinimumPhase)
{
    for (int r = 0; r < irdata::kNumRates; ++r)
    {
        const double rate = irdata::kRates[static_cast<size_t> (r)];
        const float* taps = irdata::kIR[r];
        SCOPED_TRACE (rate);
        for (const auto& p : kTable)
            if (p.hz < rate / 2)
            {
                EXPECT_NEAR (gainDb (taps, rate, p.hz), p.db, 0.1) << p.hz << " Hz";
            }
        // A response this short cannot pin 10 Hz exactly; the low end stays within this range.
        const double at10 = gainDb (taps, rate, 10.0);
        EXPECT_GE (at10, -1.5 - 0.05);
        EXPECT_LE (at10, -0.8 + 0.05);

        double energy = 0.0, first8 = 0.0;
        for (int n = 0; n < irdata::kTaps; ++n)
        {
            energy += taps[n] * taps[n];
            if (n < 8)
                first8 += taps[n] * taps[n];
            if (n > 0)
            {
                EXPECT_LT (std::abs (taps[n]), taps[0]);
            }
        }
        EXPECT_GE (first8 / energy, 0.9997);
        EXPECT_GE (taps[0], 1.04f);
        EXPECT_LE (taps[0], 1.15f);
    }
}

TEST (ToneResponse, NearestRateTakesTheLowerOneOnATie)
{
    struct Case
    {
        double rate;
        int index;
    };
    const Case cases[]{ { 46050, 0 }, { 47000, 1 }, { 44100, 0 }, { 96000, 3 }, { 384000, 5 }, { 8000, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (irdata::nearestRate (c.rate), c.index) << c.rate;
}

TEST (ToneResponse, TheDesignAtATableRateIsTheGeneratorsOwn)
{
    for (const int r : { 1, 5 }) // 48 and 192 kHz
    {
        const double rate = irdata::kRates[static_cast<size_t> (r)];
        const auto designed = irdata::designResponse (rate);
        ASSERT_EQ (designed.size(), static_cast<size_t> (irdata::kTaps));
        float worst = 0.0f;
        for (int n = 0; n < irdata::kTaps; ++n)
            worst = std::max (worst, std::abs (designed[static_cast<size_t> (n)] - irdata::kIR[r][n]));
        EXPECT_LT (worst, 1e-5f) << rate;
    }
}

TEST (ToneResponse, RatesOffTheTableGetTheCurveDesignedForThem)
{
    for (const double rate : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 50000.0, 352800.0, 384000.0, 768000.0 })
    {
        SCOPED_TRACE (rate);
        const auto designed = irdata::designResponse (rate);
        EXPECT_EQ (designed.size(), static_cast<size_t> (tapsAt (rate)));
        for (const auto& p : kTable)
            if (p.hz <= std::min (20000.0, 0.45 * rate))
            {
                EXPECT_NEAR (gainDb (designed.data(), rate, p.hz, static_cast<int> (designed.size())), p.db, 0.1)
                    << p.hz << " Hz";
            }
    }
}

namespace
{
/** Gain in dB of the processor for a quiet tone at hz: the level after the response has settled,
    taken over whole periods, against the level that went in. */
double measuredGainDb (QF8526Processor& p, double rate, double hz)
{
    constexpr double kAmplitude = 0.05, kSettleSeconds = 0.3;
    const int block = 512;
    const auto period = rate / hz;
    const int settle = static_cast<int> (kSettleSeconds * rate);
    const int measure = static_cast<int> (std::ceil (std::max (0.1 * rate, 4.0 * period) / period) * period);
    juce::AudioBuffer<float> buffer (p.getTotalNumInputChannels(), block);
    juce::MidiBuffer midi;
    std::complex<double> sum;
    const int latency = p.getLatencySamples();
    for (int start = 0; start < settle + measure + latency; start += block)
    {
        buffer.clear();
        for (int i = 0; i < block; ++i)
        {
            const auto v = static_cast<float> (kAmplitude * std::sin (2.0 * M_PI * hz * (start + i) / rate));
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        p.processBlock (buffer, midi);
        for (int i = 0; i < block; ++i)
        {
            const int n = start + i - latency - settle; // output sample n is input sample n
            if (n >= 0 && n < measure)
                sum += static_cast<double> (buffer.getSample (0, i))
                    * std::polar (1.0, -2.0 * M_PI * hz * (n + settle) / rate);
        }
    }
    return 20.0 * std::log10 (2.0 * std::abs (sum) / measure / kAmplitude);
}
} // namespace

TEST (ToneResponse, TheResponseIsInPlaceWhenPrepareReturns)
{
    for (const double rate : { 8000.0, 48000.0, 768000.0 })
    {
        QF8526Processor p;
        p.prepareToPlay (rate, 512);
        EXPECT_EQ (QF8526TestAccess::toneResponseSize (p), tapsAt (rate)) << rate;
    }
}

TEST (ToneResponse, ThroughTheProcessorEveryRateMeetsTheCurve)
{
    const double rates[]{ 8000,  11025, 16000,  22050,  32000,  44100,  48000,
                          88200, 96000, 176400, 192000, 352800, 384000, 768000 };
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        QF8526Processor p;
        testsupport::makeTransparent (p);
        p.prepareToPlay (rate, 512);
        for (const auto& point : kTable)
            if (point.hz <= std::min (20000.0, 0.45 * rate))
            {
                EXPECT_NEAR (measuredGainDb (p, rate, point.hz), point.db, 0.1) << point.hz << " Hz";
            }
    }
}

namespace
{
/** Block lengths as hosts send them: long, then a long run of very short ones, medium, the
    longest a host may announce, and random lengths. */
std::vector<int> hostBlockPattern (juce::Random& random)
{
    std::vector<int> pattern (12, 512);
    for (int i = 0; i < 600; ++i)
        pattern.push_back (1 + i % 7);
    pattern.insert (pattern.end(), 40, 64);
    pattern.insert (pattern.end(), 3, 8192);
    pattern.insert (pattern.end(), 200, 1);
    for (int i = 0; i < 60; ++i)
        pattern.push_back (1 + random.nextInt (2048));
    return pattern;
}
} // namespace

namespace
{
/** Two channels of noise over a host's pattern of call lengths, and what the whole response makes
    of them, worked in double precision here. */
struct ConvolutionCase
{
    std::vector<int> pattern;
    std::vector<float> input[2];
    std::vector<double> expected[2];

    explicit ConvolutionCase (const std::vector<float>& response)
    {
        juce::Random random (8526);
        pattern = hostBlockPattern (random);
        for (const int n : pattern)
            for (int i = 0; i < n; ++i)
                for (auto& channel : input)
                    channel.push_back (2.0f * random.nextFloat() - 1.0f);
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < input[c].size(); ++i)
            {
                double sum = 0.0;
                for (size_t k = 0; k < response.size() && k <= i; ++k)
                    sum += static_cast<double> (response[k]) * input[c][i - k];
                expected[c].push_back (sum);
            }
    }

    /** The input through tone, call by call, on both channels. */
    std::vector<float> run (ToneResponse& tone) const
    {
        std::vector<float> output[2] = { input[0], input[1] };
        size_t at = 0;
        for (const int n : pattern)
        {
            float* channels[] = { output[0].data() + at, output[1].data() + at };
            tone.process (juce::dsp::AudioBlock<float> (channels, 2, static_cast<size_t> (n)));
            at += static_cast<size_t> (n);
        }
        output[0].insert (output[0].end(), output[1].begin(), output[1].end());
        return output[0];
    }

    /** The largest difference of a run's output from the worked convolution. */
    double worst (const std::vector<float>& output) const
    {
        double most = 0.0;
        const size_t length = input[0].size();
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < length; ++i)
                most = std::max (most, std::abs (expected[c][i] - output[c * length + i]));
        return most;
    }
};
} // namespace

// The response through the tone response, for any pattern of call lengths and on every
// instruction set, equals the plain convolution worked in double precision, on two different
// channels; for the table's response and for a long designed one (a 768 kHz host), whose later
// taps reach the longest partitions.
TEST (ToneResponse, AnyBlockPatternConvolvesExactlyWithTheWholeResponseOnEveryInstructionSet)
{
    for (const double rate : { 48000.0, 768000.0 })
    {
        SCOPED_TRACE (rate);
        const auto response = ToneResponse::responseFor (rate);
        const ConvolutionCase convolution (*response);
        testsupport::onEveryTarget (
            [&]
            {
                ToneResponse tone;
                ASSERT_TRUE (tone.prepare (rate));
                ASSERT_EQ (tone.size(), static_cast<int> (response->size()));
                EXPECT_LT (convolution.worst (convolution.run (tone)), 1e-6);
            });
    }
}

// Instances alive together start their partitions at different points, so that their heavier
// calls fall in different host periods; each still convolves exactly, and an instance made after
// the others are gone renders what the first one did, to the bit.
TEST (ToneResponse, InstancesAliveTogetherStaggerTheirPartitionsAndStillConvolveExactly)
{
    const double rate = 48000.0;
    const ConvolutionCase convolution (*ToneResponse::responseFor (rate));
    std::vector<float> first;
    {
        std::vector<std::unique_ptr<ToneResponse>> together;
        std::vector<std::vector<float>> outputs;
        for (int k = 0; k < 8; ++k)
        {
            SCOPED_TRACE (k);
            auto& tone = *together.emplace_back (std::make_unique<ToneResponse>());
            ASSERT_TRUE (tone.prepare (rate));
            outputs.push_back (convolution.run (tone));
            EXPECT_LT (convolution.worst (outputs.back()), 1e-6);
        }
        first = outputs[0];
        for (size_t k = 1; k < outputs.size(); ++k)
            EXPECT_NE (outputs[k], first) << "instance " << k << " completes its partitions with the first";
    }
    ToneResponse later;
    ASSERT_TRUE (later.prepare (rate));
    EXPECT_EQ (convolution.run (later), first);
}

// A planner that makes no plan (FFTW on a machine out of memory) is refused where the response is
// put in place: the tone response leaves the programme as it is, and a later prepare that gets its
// plans convolves again.
TEST (ToneResponse, APlannerThatMakesNoPlanIsRefusedAtPrepare)
{
    const double rate = 48000.0;
    const ConvolutionCase convolution (*ToneResponse::responseFor (rate));
    ToneResponse tone;
    a8526::planOnlyFromWisdom (true);
    EXPECT_FALSE (tone.prepare (rate));
    a8526::planOnlyFromWisdom (false);
    const auto untouched = convolution.run (tone);
    EXPECT_TRUE (std::equal (untouched.begin(), untouched.begin() + static_cast<long> (convolution.input[0].size()),
                             convolution.input[0].begin()));

    ProgrammeChain chain;
    a8526::planOnlyFromWisdom (true);
    EXPECT_FALSE (chain.prepare (rate, 512, {}));
    a8526::planOnlyFromWisdom (false);
    EXPECT_EQ (chain.latency(), 0);

    ASSERT_TRUE (tone.prepare (rate));
    EXPECT_LT (convolution.worst (convolution.run (tone)), 1e-6);
    EXPECT_TRUE (chain.prepare (rate, 512, {}));
    EXPECT_EQ (chain.latency(), 49);
}

// Every instance at a rate off the table shares one design, made when the first is prepared.
TEST (ToneResponse, ADesignIsMadeOncePerRateAndShared)
{
    const auto first = ToneResponse::responseFor (32000.0);
    EXPECT_EQ (first, ToneResponse::responseFor (32000.0));
    EXPECT_EQ (*first, irdata::designResponse (32000.0));
    EXPECT_NE (first, ToneResponse::responseFor (22050.0));
}
