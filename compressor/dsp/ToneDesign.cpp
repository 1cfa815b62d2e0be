/*
 * Computes a minimum-phase impulse response that follows a fixed magnitude curve at a given sample
 * rate. designResponse chooses the length, samples the curve on a dense frequency grid, gives it
 * minimum phase through the cepstrum, cuts the result to length with a fade, then corrects it so
 * that the curve's own frequencies meet their values. The correction has to come last, because the
 * cut and the fade both disturb the magnitude. Nothing is kept between calls, and the arithmetic
 * stays in double until the result is returned as floats.
 */
#include "ToneDesign.h"

#include "irdata.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

namespace irdata
{
namespace
{
using Complex = std::complex<double>;

struct Point
{
    double hz, db;
};
// The magnitude curve, as the generator holds it: linear in dB over log frequency, flat above.
constexpr std::array<Point, 17> kCurve{ { { 10, -1.4 },     { 20, -0.8 },     { 50, -0.1 },     { 100, 0.0 },
                                          { 1000, 0.0 },    { 2000, 0.05 },   { 3000, 0.13 },   { 5000, 0.36 },
                                          { 8000, 0.72 },   { 10000, 1.01 },  { 12000, 1.32 },  { 15000, 1.60 },
                                          { 18000, 1.89 },  { 20000, 2.21 },  { 24000, 1.87 },  { 30000, 0.85 },
                                          { 40000, 0.0 } } };

// The radix-2 transform needs a power-of-two grid. 65536 and the factor 32 both are, so a grid
// derived from the tap count qualifies only if kTaps is a power of two too.
constexpr int kMinGrid = 1 << 16, kGridPerTap = 32, kFadeTaps = 256, kIterations = 6;
constexpr double kPin10HzBelowRate = 100000.0, kLongestTableRate = 192000.0;

double curveDb (double hz)
{
    // Bin 0 asks for 0 Hz, whose logarithm is minus infinity, so the frequency is held at 0.001
    // Hz. On the first segment's slope of 0.6 dB per octave that gives about -9.4 dB.
    const double logf = std::log (std::max (hz, 1e-3));
    if (hz <= kCurve.front().hz) // the first segment's slope carries on below it
        return kCurve[0].db
             + (kCurve[1].db - kCurve[0].db) * (logf - std::log (kCurve[0].hz))
                   / (std::log (kCurve[1].hz) - std::log (kCurve[0].hz));
    if (hz >= kCurve.back().hz)
        return kCurve.back().db;
    // Here hz lies strictly between the first and last points, so the search cannot run off the
    // end. 4000 Hz stops at the 5000 Hz point and interpolates from 0.13 to 0.36 dB, giving about
    // 0.26 dB.
    size_t i = 1;
    while (kCurve[i].hz < hz)
        ++i;
    const double a = std::log (kCurve[i - 1].hz), b = std::log (kCurve[i].hz);
    return kCurve[i - 1].db + (kCurve[i].db - kCurve[i - 1].db) * (logf - a) / (b - a);
}

/** In-place radix-2 transform; inverse without the 1/n scale. */
void fft (std::vector<Complex>& x, bool inverse)
{
    const size_t n = x.size();
    // Puts the input in bit-reversed order, with j counting from its top bit down. Swapping only
    // when i < j exchanges a pair once; with n = 8, i = 1 swaps with 4, and i = 4 leaves it alone.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (x[i], x[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = (inverse ? 2.0 : -2.0) * M_PI / static_cast<double> (length);
        for (size_t start = 0; start < n; start += length)
            for (size_t k = 0; k < length / 2; ++k)
            {
                const Complex w = std::polar (1.0, angle * static_cast<double> (k));
                const Complex u = x[start + k], v = x[start + k + length / 2] * w;
                x[start + k] = u + v;
                x[start + k + length / 2] = u - v;
            }
    }
}

/** The real signal of a spectrum given on bins 0 … n/2 (the rest mirrored). */
std::vector<double> inverseReal (const std::vector<Complex>& half, size_t n)
{
    std::vector<Complex> full (n);
    for (size_t k = 0; k <= n / 2; ++k)
    {
        full[k] = half[k];
        // Bins 0 and n/2 are their own mirror images, so they are not written a second time.
        if (k > 0 && k < n / 2)
            full[n - k] = std::conj (half[k]);
    }
    fft (full, true);
    std::vector<double> out (n);
    for (size_t i = 0; i < n; ++i)
        out[i] = full[i].real() / static_cast<double> (n);
    return out;
}

/** Minimum phase for the curve on an n-point grid (the real cepstrum, folded). */
std::vector<double> minimumPhase (double rate, size_t n)
{
    std::vector<Complex> logMagnitude (n / 2 + 1);
    // The cepstrum needs the natural logarithm of the magnitude, hence dB / 20 × ln 10: 2.21 dB
    // becomes about 0.254.
    for (size_t k = 0; k <= n / 2; ++k)
        logMagnitude[k] = curveDb (static_cast<double> (k) * rate / static_cast<double> (n)) / 20.0 * std::log (10.0);
    const auto cepstrum = inverseReal (logMagnitude, n);
    // Folding the negative-time half onto the positive half makes the cepstrum causal. Its
    // transform then has the log magnitude as real part and the matching minimum phase as
    // imaginary part. Entries 0 and n/2 have no separate partner, so they are not doubled.
    std::vector<Complex> folded (n);
    folded[0] = cepstrum[0];
    for (size_t i = 1; i < n / 2; ++i)
        folded[i] = 2.0 * cepstrum[i];
    folded[n / 2] = cepstrum[n / 2];
    fft (folded, false);
    folded.resize (n / 2 + 1);
    for (auto& bin : folded)
        bin = std::exp (bin);
    return inverseReal (folded, n);
}

/** The minimum-norm solution of j·x = r for a wide matrix j (rows × columns, row-major). */
std::vector<double> minimumNormStep (const std::vector<double>& j, const std::vector<double>& r, size_t columns)
{
    const size_t rows = r.size();
    std::vector<double> gram (rows * (rows + 1)); // j·jᵀ with r appended, solved by elimination
    // The answer is x = jᵀ·y, where y solves (j·jᵀ)·y = r. That system has only one row per pin,
    // however many taps there are, but needs linearly independent rows in j.
    for (size_t a = 0; a < rows; ++a)
    {
        for (size_t b = 0; b < rows; ++b)
        {
            double sum = 0.0;
            for (size_t c = 0; c < columns; ++c)
                sum += j[a * columns + c] * j[b * columns + c];
            gram[a * (rows + 1) + b] = sum;
        }
        gram[a * (rows + 1) + rows] = r[a];
    }
    for (size_t p = 0; p < rows; ++p)
    {
        // The largest remaining entry of the column becomes the pivot, which limits rounding
        // error. The swap includes the last column, so r stays with its row.
        size_t best = p;
        for (size_t a = p + 1; a < rows; ++a)
            if (std::abs (gram[a * (rows + 1) + p]) > std::abs (gram[best * (rows + 1) + p]))
                best = a;
        for (size_t c = 0; c <= rows; ++c)
            std::swap (gram[p * (rows + 1) + c], gram[best * (rows + 1) + c]);
        // Clearing the column above the pivot as well as below leaves a diagonal system, so one
        // division per row gives y without back substitution.
        for (size_t a = 0; a < rows; ++a)
            if (a != p)
            {
                const double factor = gram[a * (rows + 1) + p] / gram[p * (rows + 1) + p];
                for (size_t c = p; c <= rows; ++c)
                    gram[a * (rows + 1) + c] -= factor * gram[p * (rows + 1) + c];
            }
    }
    std::vector<double> step (columns, 0.0);
    for (size_t a = 0; a < rows; ++a)
    {
        const double y = gram[a * (rows + 1) + rows] / gram[a * (rows + 1) + a];
        for (size_t c = 0; c < columns; ++c)
            step[c] += j[a * columns + c] * y;
    }
    return step;
}

/** A few Gauss-Newton steps that pull the magnitude onto the curve at the table's frequencies. */
void pinToTable (std::vector<double>& h, double rate)
{
    std::vector<double> pins;
    // A frequency at or above Nyquist cannot be pinned, and 10 Hz is pinned only below 100 kHz. 48
    // kHz therefore uses the 14 points from 10 Hz to 20 kHz, and 192 kHz the 16 from 20 Hz up.
    for (const auto& p : kCurve)
        if (p.hz < rate / 2.0 && (p.hz > kCurve.front().hz || rate < kPin10HzBelowRate))
            pins.push_back (p.hz);
    const size_t rows = pins.size(), taps = h.size();
    std::vector<Complex> basis (rows * taps);
    for (size_t m = 0; m < rows; ++m)
        for (size_t n = 0; n < taps; ++n)
            basis[m * taps + n] = std::polar (1.0, -2.0 * M_PI * pins[m] * static_cast<double> (n) / rate);
    std::vector<double> jacobian (rows * taps), residual (rows);
    for (int iteration = 0; iteration < kIterations; ++iteration)
    {
        for (size_t m = 0; m < rows; ++m)
        {
            Complex spectrum;
            for (size_t n = 0; n < taps; ++n)
                spectrum += basis[m * taps + n] * h[n];
            const double magnitude = std::abs (spectrum);
            // The derivative of |H| with respect to tap n: the tap's contribution projected onto
            // the current direction of H. It divides by the magnitude, which must not be zero.
            for (size_t n = 0; n < taps; ++n)
                jacobian[m * taps + n] = (std::conj (spectrum) / magnitude * basis[m * taps + n]).real();
            residual[m] = std::pow (10.0, curveDb (pins[m]) / 20.0) - magnitude;
        }
        // The magnitude is not linear in the taps, so one step is not exact and the loop measures
        // again. The minimum-norm step changes the taps as little as possible in the sum of
        // squares.
        const auto step = minimumNormStep (jacobian, residual, taps);
        for (size_t n = 0; n < taps; ++n)
            h[n] += step[n];
    }
}
} // namespace

int designedTaps (double sampleRate) noexcept
{
    int taps = kTaps;
    // The 0.01 % tolerance keeps a rate a hair above a limit from doubling the length. 192 kHz
    // keeps kTaps, while 200 kHz and 384 kHz both get twice that.
    for (double rate = kLongestTableRate; sampleRate > rate * 1.0001; rate *= 2.0)
        taps *= 2;
    return taps;
}

std::vector<float> designResponse (double sampleRate)
{
    const auto taps = static_cast<size_t> (designedTaps (sampleRate));
    const auto grid = std::max (static_cast<size_t> (kMinGrid), taps * kGridPerTap);
    auto h = minimumPhase (sampleRate, grid);
    h.resize (taps);
    // The weight runs from 1 at the first faded tap to 0 at the last, so the cut leaves no jump.
    // The response must have at least kFadeTaps taps.
    for (size_t i = 0; i < kFadeTaps; ++i) // the cut end fades out over half a cosine
        h[taps - kFadeTaps + i] *= 0.5 * (1.0 + std::cos (M_PI * static_cast<double> (i) / (kFadeTaps - 1)));
    pinToTable (h, sampleRate);
    return { h.begin(), h.end() };
}
} // namespace irdata
