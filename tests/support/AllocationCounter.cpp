/*
 * Replaces the program's allocation functions so that a test can count or refuse allocations on
 * its own thread. The scope objects hold nothing themselves: they switch thread-local variables
 * which the replaced functions read at each call. Because those variables are shared by the scopes
 * of a thread, use one counting scope at a time: a nested one restarts the count and ends it for
 * both.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

namespace
{
// Thread-local, so other threads neither add to a test's count nor fail with it. The constant
// initial values mean no initialiser has to run when malloc reads them.
thread_local bool counting = false;
thread_local int allocations = 0;
thread_local bool failing = false;

// operator new counts itself and takes its memory from the C allocator without counting again.
void* allocate (std::size_t size)
{
    // Tested before counting, so a refused request is not counted.
    if (failing)
        throw std::bad_alloc();
    const bool was = counting;
    if (was)
        ++allocations;
    // malloc below may be the counting version in this file, and one new would then count as 2.
    // The old value is restored before the null check, so a throw leaves counting as it was.
    counting = false;
    // malloc(0) may return null, which would look like exhausted memory, while operator new must
    // return a valid pointer even for size 0.
    void* p = std::malloc (size == 0 ? 1 : size);
    counting = was;
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* allocateAligned (std::size_t size, std::align_val_t align)
{
    if (failing)
        throw std::bad_alloc();
    const bool was = counting;
    if (was)
        ++allocations;
    counting = false;
    const auto a = static_cast<std::size_t> (align);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc traditionally
    // requires: 100 bytes at 64 become 128.
    void* p = std::aligned_alloc (a, (size + a - 1) / a * a);
    counting = was;
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// free suits both the plain and the aligned forms, since both take their memory from the C
// allocator.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

// The C allocator too, where no sanitizer has taken it over: the framework's buffers and a plug-in
// library loaded into the test allocate with malloc directly. The executable's definitions come
// first for every library in the process, a loaded plug-in's included.
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
extern "C"
{
// glibc's own entry points; calling malloc from inside the replacement would recurse without end.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);

void* malloc (std::size_t size)
{
    if (counting)
        ++allocations;
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    if (counting)
        ++allocations;
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    if (counting)
        ++allocations;
    return __libc_realloc (p, size);
}

void* aligned_alloc (std::size_t align, std::size_t size)
{
    if (counting)
        ++allocations;
    return __libc_memalign (align, size);
}

int posix_memalign (void** out, std::size_t align, std::size_t size)
{
    if (counting)
        ++allocations;
    *out = __libc_memalign (align, size);
    // posix_memalign reports failure through its return value, not through a null result alone.
    return *out != nullptr ? 0 : ENOMEM;
}
}
#endif

namespace testsupport
{
ScopedAllocationCount::ScopedAllocationCount()
{
    allocations = 0;
    counting = true;
}

ScopedAllocationCount::~ScopedAllocationCount() { counting = false; }

// Reads the calling thread's counter, so call it on the thread that opened the scope.
int ScopedAllocationCount::count() const { return allocations; }

ScopedAllocationFailure::ScopedAllocationFailure() { failing = true; }

ScopedAllocationFailure::~ScopedAllocationFailure() { failing = false; }
} // namespace testsupport
