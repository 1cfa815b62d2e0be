#pragma once
// A uniquely named key bus region per test, unlinked afterwards, so tests never meet a real
// sender. Writers and readers reach it through testRegion().

#include "keybus/Region.h"

#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace keybus::test
{
inline Region*& currentRegion()
{
    static Region* region = nullptr;
    return region;
}

inline Region* testRegion() noexcept { return currentRegion(); }

inline std::string uniqueName (const char* tag)
{
    static int counter = 0;
    return "/qf8526.test." + std::string (tag) + "." + std::to_string (::getpid()) + "." + std::to_string (++counter);
}

/** Creates the region on construction, unmaps and unlinks it on destruction. */
struct ScopedRegion
{
    explicit ScopedRegion (const char* tag = "t") : name (uniqueName (tag)), region (attach (name.c_str()))
    {
        currentRegion() = region;
    }
    ~ScopedRegion()
    {
        if (currentRegion() == region)
            currentRegion() = nullptr;
        if (region != nullptr)
            ::munmap (region, kRegionBytes);
        ::shm_unlink (name.c_str());
    }
    ScopedRegion (const ScopedRegion&) = delete;
    ScopedRegion& operator= (const ScopedRegion&) = delete;

    std::string name;
    Region* region;
};

/** A key bus clock the test moves: writers and readers made with testClock see testNow. */
inline int64_t& testNow()
{
    static int64_t now = 1000000;
    return now;
}

inline int64_t testClock() noexcept { return testNow(); }

/** Makes slot s look like a live sender called name, as a writer would leave it. */
inline void makeLive (Slot& s, const char* name, uint64_t owner, int64_t beatMs)
{
    atom (s.ownerId).store (owner);
    atom (s.heartbeatMs).store (beatMs);
    for (auto& c : s.name)
        c = 0;
    for (int i = 0; name[i] != 0 && i < kNameBytes - 1; ++i)
        s.name[i] = name[i];
    atom (s.state).store (kLive);
}
} // namespace keybus::test
