/*
 * Checks the shared memory region from outside: which objects attach() creates, reuses or refuses,
 * how names are read and listed, and when a slot counts as live or listened to. Tests of slots
 * take a mapped region from ScopedRegion, write the slot fields directly as another process might,
 * and then ask the library about them. Tests of refusal build raw objects with makeObject()
 * instead, and afterwards read size and header back through a fresh descriptor to show that
 * attach() changed nothing. The current time is passed in as a number, so age limits are tested to
 * the millisecond without sleeping.
 */
#include "TestRegion.h"
#include "keybus/Listing.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

using namespace keybus;

namespace
{
/** Creates a raw object of the given size with the given header, as another program might. */
void makeObject (const std::string& name, off_t size, uint32_t magic, uint32_t version)
{
    const int fd = ::shm_open (name.c_str(), O_CREAT | O_RDWR, 0600);
    // A failed ASSERT here returns from this helper only, so the calling test carries on after it.
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::ftruncate (fd, size), 0);
    const uint32_t header[2] = { magic, version };
    // Only the first eight bytes are written; ftruncate fills whatever it adds with zeros, so the
    // rest of a new object reads as zero.
    ASSERT_EQ (::pwrite (fd, header, sizeof (header), 0), static_cast<ssize_t> (sizeof (header)));
    ::close (fd);
}

off_t objectSize (const std::string& name)
{
    const int fd = ::shm_open (name.c_str(), O_RDONLY, 0);
    // Zeroed first, so an object that cannot be opened reports size 0.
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
    // Looks at the bytes in memory, since other programs see those: comparing with kMagic alone
    // would still pass if the constant itself changed.
    std::memcpy (bytes, &bus.region->header.magic, 4);
    EXPECT_EQ (bytes[0], 0x35);
    EXPECT_EQ (bytes[3], 0x51);
    for (const Slot& s : bus.region->slots)
    {
        EXPECT_EQ (s.state, kFree);
        EXPECT_EQ (s.writePos, 0);
    }

    // A marker value: the second attach() must find the same memory and must not clear slots
    // already in use.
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
    // Each object has the full size, so the header alone causes the refusal. Versions 1 and 3 are
    // both turned away, so a newer version is no more acceptable than an older one.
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
    // The zero header is what a newly sized object holds, so no foreign stamp is there to cause
    // the refusal.
    makeObject (name, 4096, 0, 0);
    // The child cannot grow files past 64 KiB, so ftruncate fails as it would on a full /dev/shm.
    const pid_t child = ::fork();
    // The limit is set in a child because it holds for a whole process and would otherwise hamper
    // later tests. The child reports its verdict through the exit code.
    if (child == 0)
    {
        // The default action of SIGXFSZ ends the process; ignored, it lets ftruncate return an
        // error that attach() has to handle.
        std::signal (SIGXFSZ, SIG_IGN);
        const rlimit limit{ 65536, 65536 };
        ::setrlimit (RLIMIT_FSIZE, &limit);
        ::_exit (attach (name.c_str()) == nullptr ? 0 : 1);
    }
    int status = 0;
    ::waitpid (child, &status, 0);
    // WEXITSTATUS means something only after a normal exit, so a child killed by a signal fails
    // here too.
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
    // Filled with non-zero bytes so that the terminator has to come from readName().
    std::memset (name, 'x', sizeof (name));
    readName (s, name);
    EXPECT_STREQ (name, longest);

    // An odd sequence marks a rename in progress. The slot and the buffer both still hold the long
    // name, so the empty result must be written by readName(), which also has to give up instead
    // of waiting for ever.
    s.nameSeq = 7; // a writer stuck half-way through a rename
    readName (s, name);
    EXPECT_STREQ (name, "");
}

// Names another program left in live slots: only whole UTF-8 text is offered as a sender.
TEST (KeyBusRegion, TheListingOffersOnlyNamesOfValidUtf8)
{
    test::ScopedRegion bus;
    const int64_t now = 5000000;
    const char* names[]{
        "BASS",
        "DR\xc3\x9cMS",          // "DRÜMS": kept
        "BAD\xff",               // a byte no UTF-8 has
        "CUT\xe2\x82",           // a character cut off
        "\xc0\xafSLASH",         // an overlong form
        "SUR\xed\xa0\x80ROGATE", // a surrogate
    };
    // The slots share one fresh heartbeat and have owners 1 to 6, so a name can be missing from
    // the list only because of its bytes.
    for (int i = 0; i < static_cast<int> (std::size (names)); ++i)
        test::makeLive (bus.region->slots[i], names[i], static_cast<uint64_t> (i + 1), now);
    std::vector<std::string> listed;
    for (const auto& source : listSources (*bus.region, now))
        listed.push_back (source.name);
    EXPECT_EQ (listed, (std::vector<std::string>{ "BASS", "DR\xc3\x9cMS" }));
}

TEST (KeyBusRegion, IdentifiersAreNeverZeroAndDiffer)
{
    std::set<uint64_t> seen;
    for (int i = 0; i < 1000; ++i)
    {
        const uint64_t id = randomId();
        // A set lowest bit rules out zero.
        EXPECT_EQ (id & 1u, 1u);
        seen.insert (id);
    }
    // With 63 random bits left, a repeat among 1000 draws has odds of about 5 in 10^14, so a
    // duplicate points to a broken source.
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
    // Both rules flip at the same millisecond: age 1499 still counts, 1500 does not.
    const Case cases[]{ { 0, true, true }, { 1499, true, true }, { 1500, false, false }, { 2000, false, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ageMs);
        test::makeLive (s, "KICK", 3, now - c.ageMs);
        // makeLive() leaves the reader fields alone. No reader id is stored here, so the beat
        // alone makes a listener count.
        s.readerBeatMs[0] = now - c.ageMs;
        EXPECT_EQ (isLive (s, now), c.live);
        EXPECT_EQ (countListeners (s, now), c.listening ? 1 : 0);
    }
}

TEST (KeyBusRegion, ObjectsThatAreNotOursAndPrivateAreRefusedAndLeftExactlyAsTheyWere)
{
    struct Case
    {
        const char* what;
        off_t size;
        uint32_t magic;
        mode_t mode;
        uid_t owner; // 0: ours
        bool viaLink;
    };
    const uid_t me = ::geteuid();
    const Case cases[]{
        { "too small, foreign header", 4096, 0x12345678u, 0600, 0, false },
        { "too small, our header", 4096, kMagic, 0600, 0, false },
        { "writable by others", static_cast<off_t> (kRegionBytes), kMagic, 0666, 0, false },
        { "writable by the group", static_cast<off_t> (kRegionBytes), 0, 0620, 0, false },
        { "another user's", static_cast<off_t> (kRegionBytes), kMagic, 0600, me + 4242, false },
        { "a link to our own object", static_cast<off_t> (kRegionBytes), kMagic, 0600, 0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Checked before the object is made, so returning here leaves nothing behind in /dev/shm.
        if (c.owner != 0 && me != 0)
            GTEST_FAIL() << "changing an object's owner needs root, as the tests run in CI";
        const std::string target = test::uniqueName ("refused");
        makeObject (target, c.size, c.magic, kVersion);
        // Linux keeps shared memory objects under /dev/shm; the name already starts with a slash.
        // The path is needed for chmod, chown and symlink.
        const std::string path = "/dev/shm" + target;
        // Set explicitly because makeObject() creates with 0600, and a mode given at creation is
        // also cut down by the umask.
        ASSERT_EQ (::chmod (path.c_str(), c.mode), 0);
        if (c.owner != 0)
        {
            // A group of -1 leaves the group as it is.
            ASSERT_EQ (::chown (path.c_str(), c.owner, static_cast<gid_t> (-1)), 0);
        }
        std::string name = target;
        if (c.viaLink)
        {
            name = test::uniqueName ("link");
            ASSERT_EQ (::symlink (path.c_str(), ("/dev/shm" + name).c_str()), 0);
        }

        EXPECT_EQ (attach (name.c_str()), nullptr);
        struct stat st
        {
        };
        // Examines the target even in the link case, where attach() was given the other name.
        ASSERT_EQ (::stat (path.c_str(), &st), 0);
        EXPECT_EQ (st.st_size, c.size);
        EXPECT_EQ (st.st_mode & 0777, c.mode);
        const int fd = ::open (path.c_str(), O_RDONLY);
        uint32_t header[2]{};
        ASSERT_EQ (::pread (fd, header, sizeof (header), 0), static_cast<ssize_t> (sizeof (header)));
        ::close (fd);
        EXPECT_EQ (header[0], c.magic);
        ::shm_unlink (target.c_str());
        if (c.viaLink)
            ::unlink (("/dev/shm" + name).c_str());
    }
}

TEST (KeyBusRegion, TheRegionIsResidentOnceAttached)
{
    test::ScopedRegion bus;
    ASSERT_NE (bus.region, nullptr);
    const auto page = static_cast<size_t> (::sysconf (_SC_PAGESIZE));
    // Rounds up, as mincore() fills one byte per page, including a partly used last one.
    std::vector<unsigned char> resident ((kRegionBytes + page - 1) / page);
    ASSERT_EQ (::mincore (bus.region, kRegionBytes, resident.data()), 0);
    // Only the lowest bit tells whether the page is resident; the other bits are reserved.
    for (size_t i = 0; i < resident.size(); ++i)
        ASSERT_TRUE (resident[i] & 1u) << "page " << i;
}

TEST (KeyBusRegion, CorruptStampsNeitherOverflowNorLiveForEver)
{
    const int64_t now = 1'000'000;
    struct Case
    {
        int64_t stamp;
        int64_t age;
    };
    // With now at 1,000,000, a stamp of 1,000,500 gives -500, which is reported as age 0. Beyond
    // kClockSkewMs ahead the age becomes INT64_MAX, so a corrupt stamp looks long dead and cannot
    // keep a slot alive. Subtracting INT64_MIN would exceed the range of int64_t, so that case
    // must be caught before the subtraction.
    const Case cases[]{
        { now, 0 },
        { now - 1499, 1499 },
        { now + 500, 0 },                      // a writer that stamped after we read the clock
        { now + kClockSkewMs + 1, INT64_MAX }, // from the future: corrupt
        { INT64_MAX, INT64_MAX },
        { INT64_MIN, INT64_MAX }, // would overflow the subtraction
        { 0, now },
    };
    test::ScopedRegion bus;
    Slot& s = bus.region->slots[0];
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stamp);
        EXPECT_EQ (ageMs (now, c.stamp), c.age);
        test::makeLive (s, "KICK", 3, c.stamp);
        s.readerBeatMs[0] = c.stamp;
        // The limits differ in form: an age equal to kLiveMs is still live, while an age equal to
        // kListenerMs no longer listens.
        EXPECT_EQ (isLive (s, now), c.age <= kLiveMs);
        EXPECT_EQ (countListeners (s, now), c.age < kListenerMs ? 1 : 0);
    }
}
