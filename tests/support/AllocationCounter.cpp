#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <atomic>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{
thread_local bool counting = false;
thread_local int allocations = 0, locks = 0, writes = 0;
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
    return *out != nullptr ? 0 : ENOMEM;
}

// A lock that may wait, and a write to a file or socket (the framework's message queue wakes its
// thread so): counted as the allocations are. The C library's own lock is found once (the
// dynamic linker's lookup takes no lock through this one); the write goes to the system itself.
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    static std::atomic<Lock> real{ nullptr };
    Lock lock = real.load (std::memory_order_acquire);
    if (lock == nullptr)
    {
        lock = reinterpret_cast<Lock> (::dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        real.store (lock, std::memory_order_release);
    }
    if (counting)
        ++locks;
    return lock (mutex);
}

ssize_t write (int fd, const void* data, std::size_t bytes)
{
    if (counting)
        ++writes;
    return static_cast<ssize_t> (::syscall (SYS_write, fd, data, bytes));
}
}
#endif

namespace testsupport
{
ScopedAllocationCount::ScopedAllocationCount()
{
    allocations = locks = writes = 0;
    counting = true;
}

ScopedAllocationCount::~ScopedAllocationCount() { counting = false; }

int ScopedAllocationCount::count() const { return allocations; }
int ScopedAllocationCount::lockCount() const { return locks; }
int ScopedAllocationCount::writeCount() const { return writes; }

ScopedAllocationFailure::ScopedAllocationFailure() { failing = true; }

ScopedAllocationFailure::~ScopedAllocationFailure() { failing = false; }
} // namespace testsupport
