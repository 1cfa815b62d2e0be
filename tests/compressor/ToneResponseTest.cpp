#include "compressor/dsp/irdata.h"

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

double gainDb (const float* taps, double rate, double hz)
{
    std::complex<double> sum;
    for (int n = 0; n < irdata::kTaps; ++n)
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
