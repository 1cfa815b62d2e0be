#pragma once
// What a host's value for a parameter may be, in either format: a value that is no number is
// refused (the parameter keeps the value it has), and a number beyond the parameter's range is
// held to it.

#include <algorithm>
#include <cmath>
#include <optional>

namespace border
{
/** value held to low..high, or nothing when it is not a finite number. */
template <typename Value> std::optional<Value> hostValue (Value value, Value low, Value high) noexcept
{
    if (! std::isfinite (value))
        return std::nullopt;
    return std::clamp (value, low, high);
}
} // namespace border
