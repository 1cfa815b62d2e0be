#pragma once
// Counts heap allocations made by the calling thread while a ScopedAllocationCount lives.

namespace testsupport
{
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();
    int count() const;
};
} // namespace testsupport
