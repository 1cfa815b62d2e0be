#pragma once
// FFTW plans for complex transforms, made once per process for each size and shared by every
// convolver in it: FFTW's planner may run on one thread at a time, while its plans may be
// executed on new arrays from any thread. The FFTW behind them is this library's private copy, so
// no other library in the process plans with it or cleans it up.

#include <fftw3.h>

#include <cstddef>
#include <memory>

namespace a8526
{
/** Floats from FFTW's allocator, aligned as the shared plans expect. */
struct FftwFree
{
    void operator() (float* p) const noexcept { fftwf_free (p); }
};
using FftwFloats = std::unique_ptr<float[], FftwFree>;
/** n floats, zeroed. */
FftwFloats fftwFloats (std::size_t n);

/** A complex transform of `size` interleaved values (2 × size floats) and back, unscaled; input
    and output are distinct arrays from fftwFloats. */
struct FftPlan
{
    int size = 0;
    fftwf_plan forward = nullptr, inverse = nullptr;

    /** Any thread. */
    void toBins (const float* in, float* bins) const noexcept;
    void fromBins (const float* bins, float* out) const noexcept;
};

/** The process's plan for a size, made on first use; null when FFTW made none (a later call
    tries again). Not on the audio thread. */
const FftPlan* fftPlan (int size);

/** While set, new plans come only from FFTW's wisdom, of which there is none: the planner then
    makes no plan, as it may on a machine out of memory. For tests of that refusal. */
void planOnlyFromWisdom (bool only);
} // namespace a8526
