#include "keybus/Reader.h"
#include "keybus/Writer.h"

#include "TestRegion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace keybus;

// A writer renaming and writing continuously while readers read and list: no torn names, no
// torn frames. Run under ThreadSanitizer by the test script's sanitizer build.
TEST (KeyBusStress, RenamingAndWritingWhileReadersReadAndList)
{
    test::ScopedRegion bus{ "stress" };
    Writer writer (test::testRegion);
    const std::set<std::string> names{ "SEND", "ALPHA", "BRAVO-CHARLIE", "D" };
    std::atomic<bool> stop{ false };
    std::atomic<int> tornNames{ 0 }, tornFrames{ 0 }, reads{ 0 }, renames{ 0 };

    std::thread audio (
        [&]
        {
            std::vector<float> l (128), r (128);
            while (! stop.load())
            {
                if (Slot* s = writer.ensureSlot())
                {
                    const auto p = atom (s->writePos).load (std::memory_order_relaxed);
                    for (int i = 0; i < 128; ++i)
                        r[static_cast<size_t> (i)] =
                            -(l[static_cast<size_t> (i)] = static_cast<float> ((p + i) % 1000000));
                    writer.writeBlock (l.data(), r.data(), 128, 0, false);
                }
                // Audio pace (about 128 kHz): a writer free-running faster than any host could lap
                // a reader within one copy, which the protocol does not guard against.
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
    std::thread message (
        [&]
        {
            const std::vector<std::string> cycle (names.begin(), names.end());
            for (int i = 0; ! stop.load(); ++i)
            {
                writer.stageName (cycle[static_cast<size_t> (i) % cycle.size()]);
                writer.tick();
                ++renames;
                // Far faster than anyone types, yet slow enough that readers find the name they read.
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });
    std::vector<std::thread> readers;
    for (int t = 0; t < 2; ++t)
        readers.emplace_back (
            [&]
            {
                Reader reader (test::testRegion);
                std::vector<float> l (64), r (64);
                const ReadTiming timing{ 48000.0, 0.0f, 256, 0, false };
                while (! stop.load())
                {
                    char name[kNameBytes];
                    readName (bus.region->slots[0], name);
                    if (name[0] != 0 && names.count (name) == 0)
                        ++tornNames;
                    if (name[0] != 0 && reader.read (name, 64, timing, l.data(), r.data()))
                    {
                        ++reads;
                        for (int i = 0; i < 64; ++i)
                            if (r[static_cast<size_t> (i)] != -l[static_cast<size_t> (i)])
                                ++tornFrames;
                    }
                }
                reader.detach();
            });

    // Until the readers have read a good many chunks with names changing under them, however slowly
    // this machine runs the threads (the deadline only bounds a run that makes no progress).
    constexpr int kReadsWanted = 1000, kRenamesWanted = 1000;
    for (const int64_t giveUp = nowMs() + 120000;
         (reads.load() < kReadsWanted || renames.load() < kRenamesWanted) && nowMs() < giveUp;)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    stop = true;
    audio.join();
    message.join();
    for (auto& t : readers)
        t.join();

    EXPECT_EQ (tornNames.load(), 0);
    EXPECT_EQ (tornFrames.load(), 0);
    EXPECT_GE (reads.load(), kReadsWanted);
    EXPECT_GE (renames.load(), kRenamesWanted);
}
