#pragma once
// Counts heap allocations made by the calling thread while a ScopedAllocationCount lives: operator
// new, and (outside sanitizer builds, whose allocator is their own) the C allocator, in this
// executable and in any library it loads; outside sanitizer builds, the mutex locks that may wait
// and the writes to files and sockets too. While a ScopedAllocationFailure lives, operator new on
// the calling thread throws std::bad_alloc, as it does when memory runs out.

namespace testsupport
{
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();
    int count() const;
    int lockCount() const;
    int writeCount() const;
};

class ScopedAllocationFailure
{
public:
    ScopedAllocationFailure();
    ~ScopedAllocationFailure();
};
} // namespace testsupport
