#include "Region.h"

#include <chrono>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keybus
{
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

Region* attach (const char* objectName) noexcept
{
    const int fd = ::shm_open (objectName, O_CREAT | O_RDWR, 0600);
    if (fd < 0)
        return nullptr;

    struct stat st
    {
    };
    if (::fstat (fd, &st) == 0 && st.st_size < static_cast<off_t> (kRegionBytes))
    {
        // Another process may have sized the object between our fstat and ftruncate.
        if (::ftruncate (fd, static_cast<off_t> (kRegionBytes)) != 0
            && (::fstat (fd, &st) != 0 || st.st_size < static_cast<off_t> (kRegionBytes)))
        {
            ::close (fd);
            return nullptr;
        }
    }

    void* mem = ::mmap (nullptr, kRegionBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close (fd);
    if (mem == MAP_FAILED)
        return nullptr;

    auto* region = static_cast<Region*> (mem);
    uint32_t expected = 0;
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
        const uint32_t before = atomRead (slot.nameSeq).load (std::memory_order_acquire);
        if ((before & 1u) != 0)
            continue;

        copyNameBytes (dst, slot.name, std::memory_order_acquire);
        if (atomRead (slot.nameSeq).load (std::memory_order_relaxed) == before)
        {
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

uint64_t randomId()
{
    static std::atomic<uint64_t> counter{ 1 };
    static_assert (std::atomic<uint64_t>::is_always_lock_free);

    std::random_device device ("/dev/urandom");
    const uint64_t r1 = device();
    const uint64_t r2 = device();
    const uint64_t c = counter.fetch_add (1);
    return (((r1 << 32) | (r2 & 0xffffffffu)) ^ (c << 48)) | 1u;
}

bool isLive (const Slot& slot, int64_t now) noexcept
{
    return atomRead (slot.state).load (std::memory_order_acquire) == kLive
        && now - atomRead (slot.heartbeatMs).load (std::memory_order_relaxed) <= kLiveMs;
}

int countListeners (const Slot& slot, int64_t now) noexcept
{
    int count = 0;
    for (const auto& beat : slot.readerBeatMs)
        if (now - atomRead (beat).load (std::memory_order_relaxed) < kListenerMs)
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
