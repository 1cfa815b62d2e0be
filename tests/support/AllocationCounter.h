#pragma once
// Counts heap allocations made by the calling thread while a ScopedAllocationCount lives: operator
// new, and (outside sanitizer builds, whose allocator is their own) the C allocator, in this
// executable and in any library it loads.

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
