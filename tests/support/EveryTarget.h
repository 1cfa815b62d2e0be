#pragma once
// The vector kernels are compiled for several instruction sets and the best one the machine has
// is chosen at run time, so a machine with fewer runs code that the best one never reaches.

#include <hwy/targets.h>

#include <gtest/gtest.h>

namespace testsupport
{
/** Runs check once on each instruction set compiled in that this machine can run, then lets
    dispatch choose again. */
template <typename Check> void onEveryTarget (Check check)
{
    const auto targets = hwy::SupportedAndGeneratedTargets();
    ASSERT_FALSE (targets.empty());
    for (const auto target : targets)
    {
        SCOPED_TRACE (hwy::TargetName (target));
        hwy::SetSupportedTargetsForTest (target);
        check();
    }
    hwy::SetSupportedTargetsForTest (0);
}
} // namespace testsupport
