// qf-keybus-soak: many senders and listeners on a private key bus, killed at random, watched
// for the key bus's promises: a waiting sender takes a dead sender's slot 3 s after its last
// heartbeat and not much later, names are never seen torn, listeners never hear another
// sender's frames, and listener counts match the listeners that are there.
//   qf-keybus-soak [SECONDS [SENDERS [LISTENERS]]]     (defaults: 60 17 8)
// Exits 0 when every check held, 1 otherwise; prints a summary either way.
#include "keybus/Reader.h"
#include "keybus/Writer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using namespace std::chrono_literals;

constexpr int kBlock = 256;
constexpr auto kBlockTime = std::chrono::microseconds (1000000 * kBlock / 48000);
constexpr int kTickBlocks = 75; // about 400 ms
// A waiting sender looks for a slot once a block (5.3 ms) and this watcher looks every 10 ms; on
// top of that goes how late this machine runs the processes, measured as the watcher's own
// oversleep (the children run under the same load).
constexpr int64_t kTakeoverSlackMs = 50;
constexpr auto kWatchPeriod = std::chrono::milliseconds (10);
constexpr int64_t kSettleMs = 2000;
constexpr int kMaxSenders = 64;

/** What children report to the parent, in memory shared across fork. */
struct Shared
{
    std::atomic<uint64_t> writerIds[kMaxSenders];
    std::atomic<int64_t> foreignFrames;
};

keybus::Region* gRegion = nullptr;
keybus::Region* region() noexcept { return gRegion; }
volatile std::sig_atomic_t gStop = 0;
void stop (int) { gStop = 1; }

/** The name of sender i, as the 24 bytes a slot holds. */
void senderName (int index, char (&name)[keybus::kNameBytes])
{
    std::memset (name, 0, sizeof (name));
    std::snprintf (name, sizeof (name), "S%d", index);
}

/** Frame f of sender i carries (i + 1) * 65536 + f mod 65536: never zero, exact in a float. */
float frameValue (int sender, int64_t frame)
{
    return static_cast<float> ((sender + 1) * 65536 + static_cast<int> (frame & 0xffff));
}

[[noreturn]] void runSender (int index, Shared& shared)
{
    keybus::Writer writer (region);
    char name[keybus::kNameBytes];
    senderName (index, name);
    writer.stageName (name);
    shared.writerIds[index].store (writer.getId());
    std::vector<float> samples (kBlock);
    for (int block = 0; gStop == 0; ++block)
    {
        if (keybus::Slot* slot = writer.ensureSlot())
        {
            const int64_t p = keybus::atom (slot->writePos).load();
            for (int i = 0; i < kBlock; ++i)
                samples[static_cast<size_t> (i)] = frameValue (index, p + i);
            writer.writeBlock (samples.data(), samples.data(), kBlock, 0, false);
        }
        if (block % kTickBlocks == 0)
            writer.tick();
        std::this_thread::sleep_for (kBlockTime);
    }
    writer.release();
    ::_exit (0);
}

[[noreturn]] void runListener (int sender, Shared& shared)
{
    keybus::Reader reader (region);
    char wanted[keybus::kNameBytes];
    senderName (sender, wanted);
    const keybus::ReadTiming timing{ 48000.0, 0.0f, kBlock, 0, false };
    std::vector<float> left (kBlock), right (kBlock);
    while (gStop == 0)
    {
        if (reader.read (wanted, kBlock, timing, left.data(), right.data()))
            for (const float v : left)
                if (v != 0.0f && static_cast<int> (v) / 65536 - 1 != sender)
                    shared.foreignFrames.fetch_add (1);
        std::this_thread::sleep_for (kBlockTime);
    }
    reader.detach();
    ::_exit (0);
}

struct Child
{
    bool sender;
    int index; // sender index, or the sender a listener listens to
    pid_t pid = -1;
    int64_t startedMs = 0;
};

pid_t spawn (const Child& c, Shared& shared)
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        std::signal (SIGTERM, stop);
        c.sender ? runSender (c.index, shared) : runListener (c.index, shared);
    }
    return pid;
}

struct Takeover
{
    int slot;
    uint64_t deadOwner;
    int64_t lastBeatMs;
};
} // namespace

int main (int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi (argv[1]) : 60;
    const int senders = std::clamp (argc > 2 ? std::atoi (argv[2]) : 17, 1, kMaxSenders);
    const int listeners = argc > 3 ? std::max (0, std::atoi (argv[3])) : 8;
    const std::string object = "/qf8526.soak." + std::to_string (::getpid());
    gRegion = keybus::attach (object.c_str());
    if (gRegion == nullptr)
    {
        std::fprintf (stderr, "qf-keybus-soak: cannot create %s\n", object.c_str());
        return 2;
    }
    auto* shared = static_cast<Shared*> (
        ::mmap (nullptr, sizeof (Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    new (shared) Shared{};

    std::vector<Child> children;
    for (int i = 0; i < senders; ++i)
        children.push_back ({ true, i });
    for (int i = 0; i < listeners; ++i)
        children.push_back ({ false, i % std::max (1, std::min (senders, listeners / 2)) });
    for (auto& c : children)
    {
        c.pid = spawn (c, *shared);
        c.startedMs = keybus::nowMs();
    }

    std::mt19937 random (static_cast<unsigned> (::getpid()));
    std::vector<Takeover> pending;
    std::vector<int64_t> listenersChangedMs (static_cast<size_t> (senders), keybus::nowMs());
    std::vector<const keybus::Slot*> slotOfSender (static_cast<size_t> (senders), nullptr);
    int kills = 0, takeovers = 0, tornNames = 0, lateTakeovers = 0, earlyTakeovers = 0, countMismatches = 0;
    int64_t slowestTakeoverMs = 0, worstOversleepMs = 0;
    const int64_t end = keybus::nowMs() + seconds * 1000;
    int64_t nextKill = keybus::nowMs() + 1000;
    while (keybus::nowMs() < end)
    {
        const int64_t now = keybus::nowMs();
        if (now >= nextKill)
        {
            auto& victim = children[static_cast<size_t> (random() % children.size())];
            listenersChangedMs[static_cast<size_t> (victim.index)] = now;
            if (victim.sender)
            {
                const uint64_t id = shared->writerIds[victim.index].load();
                for (int k = 0; k < keybus::kNumSlots; ++k)
                    if (keybus::atom (gRegion->slots[k].ownerId).load() == id && id != 0)
                    {
                        ::kill (victim.pid, SIGSTOP); // freeze it so its last heartbeat is known
                        pending.push_back ({ k, id, keybus::atom (gRegion->slots[k].heartbeatMs).load() });
                    }
            }
            ::kill (victim.pid, SIGKILL);
            ::waitpid (victim.pid, nullptr, 0);
            ++kills;
            victim.pid = spawn (victim, *shared); // the same role comes back at once
            victim.startedMs = now;
            nextKill = now + 200 + static_cast<int64_t> (random() % 600);
        }

        for (auto it = pending.begin(); it != pending.end();)
        {
            const keybus::Slot& slot = gRegion->slots[it->slot];
            const uint64_t owner = keybus::atom (slot.ownerId).load();
            const int64_t silentMs = keybus::nowMs() - it->lastBeatMs;
            if (owner != it->deadOwner && owner != 0)
            {
                ++takeovers;
                slowestTakeoverMs = std::max (slowestTakeoverMs, silentMs);
                earlyTakeovers += silentMs < keybus::kTakeoverMs ? 1 : 0;
                it = pending.erase (it);
            }
            else if (silentMs > keybus::kTakeoverMs + kTakeoverSlackMs + 2 * worstOversleepMs)
            {
                ++lateTakeovers;
                std::printf ("late takeover: slot %d silent for %lld ms\n", it->slot,
                             static_cast<long long> (silentMs));
                it = pending.erase (it);
            }
            else
                ++it;
        }

        for (const keybus::Slot& slot : gRegion->slots)
        {
            if (! keybus::isLive (slot, now))
                continue;
            char name[keybus::kNameBytes];
            keybus::readName (slot, name);
            bool known = name[0] == 0;
            for (int i = 0; i < senders && ! known; ++i)
            {
                char expected[keybus::kNameBytes];
                senderName (i, expected);
                known = keybus::sameName (expected, name);
            }
            if (! known)
            {
                ++tornNames;
                std::printf ("torn name: \"%s\"\n", name);
            }
        }

        // Once a sender and its listeners have been left alone for a while, the count must be exact.
        for (int s = 0; s < senders; ++s)
        {
            char wanted[keybus::kNameBytes];
            senderName (s, wanted);
            const keybus::Slot* slot = keybus::findSender (*gRegion, wanted, now);
            auto& changed = listenersChangedMs[static_cast<size_t> (s)];
            if (slot != slotOfSender[static_cast<size_t> (s)])
            {
                slotOfSender[static_cast<size_t> (s)] = slot;
                changed = now;
            }
            if (slot == nullptr || now - changed < kSettleMs + 2 * worstOversleepMs)
                continue;
            const int expected = static_cast<int> (std::count_if (
                children.begin(), children.end(), [&] (const Child& c) { return ! c.sender && c.index == s; }));
            if (keybus::countListeners (*slot, now) != std::min (expected, keybus::kReaderEntries))
                ++countMismatches;
        }
        const int64_t asleep = keybus::nowMs();
        std::this_thread::sleep_for (kWatchPeriod);
        worstOversleepMs = std::max (worstOversleepMs, keybus::nowMs() - asleep - kWatchPeriod.count());
    }

    for (auto& c : children)
        ::kill (c.pid, SIGTERM);
    for (auto& c : children)
        ::waitpid (c.pid, nullptr, 0);
    std::this_thread::sleep_for (std::chrono::milliseconds (keybus::kListenerMs + 100));
    // Stopped properly, nobody is left listening or live (killed ones simply fell silent).
    int leftListening = 0, leftLive = 0;
    for (const keybus::Slot& slot : gRegion->slots)
    {
        leftListening += keybus::countListeners (slot, keybus::nowMs());
        leftLive += keybus::isLive (slot, keybus::nowMs()) ? 1 : 0;
    }
    ::munmap (gRegion, keybus::kRegionBytes);
    ::shm_unlink (object.c_str());

    const long long foreign = shared->foreignFrames.load();
    std::printf ("%d s, %d senders, %d listeners: %d kills, %d takeovers (slowest %lld ms after the last heartbeat), "
                 "%d late, %d early, %d torn names, %lld foreign frames, %d listener count mismatches, "
                 "%d entries and %d slots left live; this machine ran the watcher up to %lld ms late\n",
                 seconds, senders, listeners, kills, takeovers, static_cast<long long> (slowestTakeoverMs),
                 lateTakeovers, earlyTakeovers, tornNames, foreign, countMismatches, leftListening, leftLive,
                 static_cast<long long> (worstOversleepMs));
    const bool ok = lateTakeovers == 0 && earlyTakeovers == 0 && tornNames == 0 && foreign == 0 && countMismatches == 0
        && leftListening == 0 && leftLive == 0;
    std::puts (ok ? "soak: all checks held" : "soak: FAILED");
    return ok ? 0 : 1;
}
