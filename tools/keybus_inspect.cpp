// qf-keybus: lists the slots of the key bus so a user can see which senders exist when routing
// does not work. Read-only: the region is mapped without write access and never created.
//   qf-keybus [OBJECT-NAME]      (default: the products' own key bus); see also --help
#include "keybus/Region.h"

#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A kLive slot reads "taken", because whether its sender is live is a separate column that main
// gets from isLive. A value outside the three states prints as "?" and does not stop the listing.
const char* stateText (int32_t state)
{
    switch (state)
    {
    case keybus::kFree:
        return "free";
    case keybus::kClaiming:
        return "claiming";
    case keybus::kLive:
        return "taken";
    default:
        return "?";
    }
}

// Returns nullptr alike when the object does not exist, is too small or cannot be mapped. Without
// O_CREAT a missing object stays missing. The mapping outlives the closed descriptor and lasts
// until the process ends.
const keybus::Region* mapReadOnly (const char* name)
{
    const int fd = ::shm_open (name, O_RDONLY, 0);
    if (fd < 0)
        return nullptr;
    struct stat st
    {
    };
    // Touching a mapped page beyond the object's end raises SIGBUS, so a short object is turned
    // away before mapping.
    const bool bigEnough = ::fstat (fd, &st) == 0 && st.st_size >= static_cast<off_t> (keybus::kRegionBytes);
    void* mem = bigEnough ? ::mmap (nullptr, keybus::kRegionBytes, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    ::close (fd);
    return mem == MAP_FAILED ? nullptr : static_cast<const keybus::Region*> (mem);
}

// Used as a printf format: its single %s takes the default object name, and a literal percent sign
// added here must be doubled.
constexpr const char* kUsage = "Usage: qf-keybus [OBJECT-NAME]\n"
                               "List the senders on the QF.8526 key bus, without changing anything.\n"
                               "\n"
                               "  OBJECT-NAME    the shared-memory object to read (default %s)\n"
                               "  -h, --help     show this help and exit\n"
                               "      --version  show the version and exit\n"
                               "\n"
                               "Exit status: 0 when listed, 1 when there is no key bus, 2 on wrong usage.\n";
} // namespace

int main (int argc, char** argv)
{
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "-h" || first == "--help")
    {
        std::printf (kUsage, keybus::kObjectName);
        return 0;
    }
    if (first == "--version")
    {
        std::printf ("qf-keybus %s\n", QF_VERSION);
        return 0;
    }
    // Help and version are answered before this count check. "-x" or a second argument is wrong
    // usage, while a lone "-" counts as an object name.
    if (argc > 2 || (first.size() > 1 && first[0] == '-'))
    {
        std::fprintf (stderr, kUsage, keybus::kObjectName);
        return 2;
    }
    const char* name = argc > 1 ? argv[1] : keybus::kObjectName;
    const keybus::Region* region = mapReadOnly (name);
    if (region == nullptr)
    {
        std::printf ("no key bus at %s (no sender has run since the machine started)\n", name);
        return 1;
    }
    // Checked before any slot is read, since the slots only make sense in the layout this build
    // knows.
    const uint32_t magic = keybus::atomRead (region->header.magic).load();
    const uint32_t version = keybus::atomRead (region->header.version).load();
    if (magic != keybus::kMagic || version != keybus::kVersion)
    {
        std::printf ("%s is not a key bus this version understands (magic %08x, version %u)\n", name, magic, version);
        return 1;
    }

    // One time for the whole table, so every slot's age and liveness are judged against the same
    // moment.
    const int64_t now = keybus::nowMs();
    std::printf ("%-4s %-8s %-5s %-23s %10s %14s %8s %9s\n", "slot", "state", "live", "name", "beat ms", "writePos",
                 "level", "listeners");
    for (int i = 0; i < keybus::kNumSlots; ++i)
    {
        const keybus::Slot& s = region->slots[i];
        char slotName[keybus::kNameBytes];
        keybus::readName (s, slotName);
        // Acquire keeps the later reads of this row from moving ahead of the state. Senders may
        // keep writing meanwhile, so a row is not one consistent snapshot.
        const int32_t state = keybus::atomRead (s.state).load (std::memory_order_acquire);
        const int64_t beat = keybus::atomRead (s.heartbeatMs).load();
        // A free slot shows 0 as its beat age whatever its heartbeat field holds, and an empty
        // name shows as "-".
        std::printf ("%-4d %-8s %-5s %-23s %10lld %14lld %8.4f %9d\n", i, stateText (state),
                     keybus::isLive (s, now) ? "yes" : "no", slotName[0] != 0 ? slotName : "-",
                     state == keybus::kFree ? 0LL : static_cast<long long> (keybus::ageMs (now, beat)),
                     static_cast<long long> (keybus::atomRead (s.writePos).load()),
                     static_cast<double> (keybus::atomRead (s.level).load()), keybus::countListeners (s, now));
    }
    return 0;
}
