#pragma once
// Calls from a host end in the host's own terms: an exception from inside (an allocation failure
// in the framework, say) becomes the format's answer for failure instead of ending the host.

#include <type_traits>

namespace border
{
/** call's result, or failure when it throws. */
template <typename Call> auto guarded (std::invoke_result_t<Call&> failure, Call&& call) noexcept
{
    try
    {
        return call();
    }
    catch (...)
    {
        return failure;
    }
}

/** Runs call; a throw leaves it unfinished and the host running. */
template <typename Call> void guarded (Call&& call) noexcept
{
    try
    {
        call();
    }
    catch (...)
    {
    }
}
} // namespace border
