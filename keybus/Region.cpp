/*
 * Maps and stamps the shared region and supplies the steps that senders and readers both build on.
 * shared() attaches once for the process; findSender then walks the mapped slots, asks isLive, and
 * compares the name it gets from readName. No lock spans the processes: the shared fields are
 * reached through atomic views, so a result is a snapshot that may be outdated as soon as it is
 * returned.
 */
#include "Region.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keybus
{
// One ring is 65536 floats of 4 bytes, 262144 in all, so ring[1] starts at 208 + 262144 = 262352,
// a slot ends at 524496, and 16 slots after the 8-byte header make 8391944.
static_assert (sizeof (Header) == 8);
static_assert (offsetof (Slot, state) == 0);
static_assert (offsetof (Slot, ownerId) == 8);
static_assert (offsetof (Slot, heartbeatMs) == 16);
static_assert (offsetof (Slot, writePos) == 24);
static_assert (offsetof (Slot, hostOffset) == 32);
static_assert (offsetof (Slot, hostPosValid) == 40);
static_assert (offsetof (Slot, nameSeq) == 44);
static_assert (offsetof (Slot, name) == 48);
static_assert (offsetof (Slot, level) == 72);
static_assert (offsetof (Slot, readerIds) == 80);
static_assert (offsetof (Slot, readerBeatMs) == 144);
static_assert (offsetof (Slot, ring) == 208);
static_assert (offsetof (Slot, ring[1]) == 262352);
static_assert (sizeof (Slot) == kSlotBytes);
static_assert (offsetof (Region, slots) == 8);
static_assert (sizeof (Region) == kRegionBytes);

// An atomic_ref that is not lock-free falls back on a lock inside the process, which another
// process mapping the same memory would not see.
static_assert (std::atomic_ref<int32_t>::is_always_lock_free);
static_assert (std::atomic_ref<uint32_t>::is_always_lock_free);
static_assert (std::atomic_ref<int64_t>::is_always_lock_free);
static_assert (std::atomic_ref<uint64_t>::is_always_lock_free);
static_assert (std::atomic_ref<float>::is_always_lock_free);
static_assert (std::atomic_ref<int64_t>::required_alignment <= alignof (int64_t));
static_assert (std::atomic_ref<uint64_t>::required_alignment <= alignof (uint64_t));

int64_t nowMs() noexcept
{
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<int64_t> (ns.count() / 1000000);
}

namespace
{
/** The object is the user's own, private to the user, and a plain shared-memory object. */
bool trustworthy (const struct stat& st) noexcept
{
    return S_ISREG (st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
} // namespace

Region* attach (const char* objectName) noexcept
{
    const int fd = ::shm_open (objectName, O_CREAT | O_RDWR | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;

    struct stat st
    {
    };
    bool usable = ::fstat (fd, &st) == 0 && trustworthy (st);
    // A new object is empty: size it (a creator racing with us sizes it the same). Any other size
    // below ours is somebody else's object and stays as it is.
    if (usable && st.st_size == 0)
        usable = ::ftruncate (fd, static_cast<off_t> (kRegionBytes)) == 0
            || (::fstat (fd, &st) == 0 && st.st_size >= static_cast<off_t> (kRegionBytes));
    else if (usable)
        usable = st.st_size >= static_cast<off_t> (kRegionBytes);
    if (! usable)
    {
        ::close (fd);
        return nullptr;
    }

    void* mem = ::mmap (nullptr, kRegionBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    ::close (fd);
    if (mem == MAP_FAILED)
        return nullptr;

    auto* region = static_cast<Region*> (mem);
    uint32_t expected = 0;
    // A freshly sized object reads as zeros, so one process wins the exchange from 0 and stamps
    // it. For the others the failed exchange loads the value found into expected, which tells our
    // magic from a foreign one.
    if (atom (region->header.magic).compare_exchange_strong (expected, kMagic, std::memory_order_seq_cst))
        atom (region->header.version).exchange (kVersion);
    else if (expected != kMagic)
    {
        // A foreign object keeps its contents; we only drop our view of it.
        ::munmap (mem, kRegionBytes);
        return nullptr;
    }

    if (atom (region->header.version).load() != kVersion)
    {
        ::munmap (mem, kRegionBytes);
        return nullptr;
    }
    return region;
}

Region* shared() noexcept
{
    static Region* const region = attach (kObjectName);
    return region;
}

void readName (const Slot& slot, char* dst) noexcept
{
    for (int attempt = 0; attempt < kNameReadAttempts; ++attempt)
    {
        // An odd counter means a writer is inside the name; an even one that is unchanged after
        // the copy means the bytes belong together. 6 before and 6 after is accepted, 6 and then 8
        // is tried again.
        const uint32_t before = atomRead (slot.nameSeq).load (std::memory_order_acquire);
        if ((before & 1u) != 0)
            continue;

        copyNameBytes (dst, slot.name, std::memory_order_acquire);
        if (atomRead (slot.nameSeq).load (std::memory_order_relaxed) == before)
        {
            // The bytes come from shared memory and may lack a terminator, so one is forced.
            dst[kNameBytes - 1] = 0;
            return;
        }
    }
    dst[0] = 0;
}

void copyNameBytes (char* dst, const char* src, std::memory_order loadOrder) noexcept
{
    for (int i = 0; i < kNameBytes; ++i)
        atom (dst[i]).store (atomRead (src[i]).load (loadOrder), std::memory_order_relaxed);
}

namespace
{
/** One step of the SplitMix64 generator: spreads any 64-bit input over all 64 bits. */
uint64_t mix (uint64_t x) noexcept
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

uint64_t fallbackEntropy (uint64_t c) noexcept
{
    const auto ticks = static_cast<uint64_t> (std::chrono::high_resolution_clock::now().time_since_epoch().count());
    const auto wall = static_cast<uint64_t> (std::chrono::system_clock::now().time_since_epoch().count());
    const auto pid = static_cast<uint64_t> (::getpid());
    // The nested mixing keeps similar inputs from cancelling each other out in the exclusive or.
    return mix (ticks ^ mix (wall ^ mix ((pid << 32) ^ c ^ reinterpret_cast<uintptr_t> (&c))));
}
} // namespace

uint64_t randomId() noexcept
{
    static std::atomic<uint64_t> counter{ 1 };
    static_assert (std::atomic<uint64_t>::is_always_lock_free);
    const uint64_t c = counter.fetch_add (1);

    uint64_t r = 0;
    try
    {
        std::random_device device ("/dev/urandom");
        const uint64_t r1 = device();
        const uint64_t r2 = device();
        r = (r1 << 32) | (r2 & 0xffffffffu);
    }
    catch (...)
    {
        r = fallbackEntropy (c);
    }
    // The counter goes into the top 16 bits, so two nearby calls in one process differ even if r
    // repeats. Bit 0 keeps the id clear of 0, which a released slot holds as its owner.
    return (r ^ (c << 48)) | 1u;
}

int64_t ageMs (int64_t now, int64_t stamp) noexcept
{
    int64_t age = 0;
    // With now at 5000, a stamp of 5400 is within the skew and has age 0; a stamp of 6001 is 1001
    // ms ahead and gets INT64_MAX, which exceeds every liveness limit.
    if (__builtin_sub_overflow (now, stamp, &age) || age < -kClockSkewMs)
        return INT64_MAX;
    return std::max<int64_t> (age, 0);
}

bool isLive (const Slot& slot, int64_t now) noexcept
{
    // The acquire load pairs with the writer's change to kLive at the end of a claim, so the
    // claim's resets are visible once the slot looks live.
    return atomRead (slot.state).load (std::memory_order_acquire) == kLive
        && ageMs (now, atomRead (slot.heartbeatMs).load (std::memory_order_relaxed)) <= kLiveMs;
}

int countListeners (const Slot& slot, int64_t now) noexcept
{
    int count = 0;
    // Claiming a slot sets these stamps to 0, which reads as long silent. Readers sharing an entry
    // count as one.
    for (const auto& beat : slot.readerBeatMs)
        if (ageMs (now, atomRead (beat).load (std::memory_order_relaxed)) < kListenerMs)
            ++count;
    return count;
}

bool sameName (const char* a, const char* b) noexcept { return std::strncmp (a, b, kNameBytes) == 0; }

Slot* findSender (Region& region, const char* wanted, int64_t now) noexcept
{
    char name[kNameBytes];
    for (Slot& candidate : region.slots)
    {
        if (! isLive (candidate, now))
            continue;
        readName (candidate, name);
        if (sameName (name, wanted))
            return &candidate;
    }
    return nullptr;
}
} // namespace keybus
