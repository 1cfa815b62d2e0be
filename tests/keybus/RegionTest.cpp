#include "TestRegion.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace keybus;

namespace
{
/** Creates a raw object of the given size with the given header, as another program might. */
void makeObject (const std::string& name, off_t size, uint32_t magic, uint32_t version)
{
    const int fd = ::shm_open (name.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::ftruncate (fd, size), 0);
    const uint32_t header[2] = { magic, version };
    ASSERT_EQ (::pwrite (fd, header, sizeof (header), 0), static_cast<ssize_t> (sizeof (header)));
    ::close (fd);
}

off_t objectSize (const std::string& name)
{
    const int fd = ::shm_open (name.c_str(), O_RDONLY, 0);
    struct stat st
    {
    };
    ::fstat (fd, &st);
    ::close (fd);
    return st.st_size;
}
} // namespace

TEST (KeyBusRegion, FirstAttachCreatesSizesAndStampsAndASecondReusesIt)
{
    test::ScopedRegion bus;
    ASSERT_NE (bus.region, nullptr);
    EXPECT_EQ (objectSize (bus.name), static_cast<off_t> (kRegionBytes));
    EXPECT_EQ (bus.region->header.magic, kMagic);
    EXPECT_EQ (bus.region->header.version, kVersion);
    uint8_t bytes[4];
    std::memcpy (bytes, &bus.region->header.magic, 4);
    EXPECT_EQ (bytes[0], 0x35);
    EXPECT_EQ (bytes[3], 0x51);
    for (const Slot& s : bus.region->slots)
    {
        EXPECT_EQ (s.state, kFree);
        EXPECT_EQ (s.writePos, 0);
    }

    bus.region->slots[3].writePos = 1234;
    Region* again = attach (bus.name.c_str());
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->slots[3].writePos, 1234);
    EXPECT_EQ (objectSize (bus.name), static_cast<off_t> (kRegionBytes));
    ::munmap (again, kRegionBytes);
}

TEST (KeyBusRegion, ForeignObjectsLeaveTheProcessWithoutAKeyBusAndUntouched)
{
    struct Case
    {
        const char* what;
        uint32_t magic, version;
    };
    const Case cases[]{ { "foreign magic", 0x12345678u, 2 }, { "version 1", kMagic, 1 }, { "version 3", kMagic, 3 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const std::string name = test::uniqueName ("foreign");
        makeObject (name, static_cast<off_t> (kRegionBytes), c.magic, c.version);
        EXPECT_EQ (attach (name.c_str()), nullptr);

        const int fd = ::shm_open (name.c_str(), O_RDONLY, 0);
        uint32_t header[2]{};
        ASSERT_EQ (::pread (fd, header, sizeof (header), 0), static_cast<ssize_t> (sizeof (header)));
        ::close (fd);
        EXPECT_EQ (header[0], c.magic);
        EXPECT_EQ (header[1], c.version);
        ::shm_unlink (name.c_str());
    }
}

TEST (KeyBusRegion, AnObjectThatIsTooSmallAndCannotGrowIsRefused)
{
    const std::string name = test::uniqueName ("small");
    makeObject (name, 4096, 0, 0);
    // The child cannot grow files past 64 KiB, so ftruncate fails as it would on a full /dev/shm.
    const pid_t child = ::fork();
    if (child == 0)
    {
        std::signal (SIGXFSZ, SIG_IGN);
        const rlimit limit{ 65536, 65536 };
        ::setrlimit (RLIMIT_FSIZE, &limit);
        ::_exit (attach (name.c_str()) == nullptr ? 0 : 1);
    }
    int status = 0;
    ::waitpid (child, &status, 0);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    EXPECT_EQ (objectSize (name), 4096);
    ::shm_unlink (name.c_str());
}

TEST (KeyBusRegion, ReadNameGivesWholeNamesAndEmptyWhileTheSequenceStaysOdd)
{
    test::ScopedRegion bus;
    Slot& s = bus.region->slots[0];
    const char* longest = "ABCDEFGHIJKLMNOPQRSTUVW"; // 23 characters
    std::memcpy (s.name, longest, 23);
    char name[kNameBytes];
    std::memset (name, 'x', sizeof (name));
    readName (s, name);
    EXPECT_STREQ (name, longest);

    s.nameSeq = 7; // a writer stuck half-way through a rename
    readName (s, name);
    EXPECT_STREQ (name, "");
}

TEST (KeyBusRegion, IdentifiersAreNeverZeroAndDiffer)
{
    std::set<uint64_t> seen;
    for (int i = 0; i < 1000; ++i)
    {
        const uint64_t id = randomId();
        EXPECT_EQ (id & 1u, 1u);
        seen.insert (id);
    }
    EXPECT_EQ (seen.size(), 1000u);
}

TEST (KeyBusRegion, LivenessAndListenerRulesAtTheirBoundaries)
{
    test::ScopedRegion bus;
    Slot& s = bus.region->slots[0];
    const int64_t now = 1'000'000;
    struct Case
    {
        int64_t ageMs;
        bool live;
        bool listening;
    };
    const Case cases[]{ { 0, true, true }, { 1499, true, true }, { 1500, false, false }, { 2000, false, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ageMs);
        test::makeLive (s, "KICK", 3, now - c.ageMs);
        s.readerBeatMs[0] = now - c.ageMs;
        EXPECT_EQ (isLive (s, now), c.live);
        EXPECT_EQ (countListeners (s, now), c.listening ? 1 : 0);
    }
}
