#include "FftPlans.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace a8526
{
namespace
{
// Plans are chosen by FFTW's rules for the machine rather than by timing trial transforms: for
// these complex sizes they run as fast as measured plans did, they are the same plan (and so the
// same rounding) in every run, and making one takes microseconds, not a second.
constexpr unsigned kPlanFlags = FFTW_ESTIMATE;

std::atomic<bool> onlyFromWisdom{ false };

fftwf_complex* complexes (const float* p) noexcept
{
    // FFTW's execute functions take non-const arrays but leave an out-of-place input unchanged.
    return reinterpret_cast<fftwf_complex*> (const_cast<float*> (p));
}
} // namespace

FftwFloats fftwFloats (std::size_t n)
{
    FftwFloats p (fftwf_alloc_real (n));
    std::fill (p.get(), p.get() + n, 0.0f);
    return p;
}

void FftPlan::toBins (const float* in, float* bins) const noexcept
{
    fftwf_execute_dft (forward, complexes (in), complexes (bins));
}

void FftPlan::fromBins (const float* bins, float* out) const noexcept
{
    fftwf_execute_dft (inverse, complexes (bins), complexes (out));
}

void planOnlyFromWisdom (bool only) { onlyFromWisdom.store (only); }

const FftPlan* fftPlan (int size)
{
    static std::mutex lock;
    static std::map<int, FftPlan> plans; // kept for the life of the process
    const std::lock_guard<std::mutex> hold (lock);
    if (const auto known = plans.find (size); known != plans.end())
        return &known->second;

    const unsigned flags = kPlanFlags | (onlyFromWisdom.load() ? FFTW_WISDOM_ONLY : 0u);
    const auto a = fftwFloats (2 * static_cast<std::size_t> (size)),
               b = fftwFloats (2 * static_cast<std::size_t> (size));
    FftPlan plan;
    plan.forward = fftwf_plan_dft_1d (size, complexes (a.get()), complexes (b.get()), FFTW_FORWARD, flags);
    plan.inverse = fftwf_plan_dft_1d (size, complexes (b.get()), complexes (a.get()), FFTW_BACKWARD, flags);
    if (plan.forward == nullptr || plan.inverse == nullptr)
    {
        // Nothing half made is kept: the next prepare asks the planner again.
        if (plan.forward != nullptr)
            fftwf_destroy_plan (plan.forward);
        if (plan.inverse != nullptr)
            fftwf_destroy_plan (plan.inverse);
        return nullptr;
    }
    plan.size = size;
    return &plans.emplace (size, plan).first->second;
}
} // namespace a8526
