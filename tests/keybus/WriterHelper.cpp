// Test helper: a key bus sender in its own process. Writes frame f as (f, -f) in blocks at about
// real-time pace until killed or until the frame count is reached, then releases its slot.
//   keybus_writer_helper REGION NAME BLOCK FRAMES HOSTSTART|none
#include "keybus/Writer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
keybus::Region* gRegion = nullptr;
keybus::Region* helperRegion() noexcept { return gRegion; }
} // namespace

int main (int argc, char** argv)
{
    if (argc != 6)
        return 2;
    gRegion = keybus::attach (argv[1]);
    if (gRegion == nullptr)
        return 3;
    const int block = std::atoi (argv[3]);
    const long long frames = std::atoll (argv[4]);
    const bool timed = std::strcmp (argv[5], "none") != 0;
    const long long hostStart = timed ? std::atoll (argv[5]) : 0;

    keybus::Writer writer (helperRegion);
    writer.stageName (argv[2]);
    std::vector<float> left (static_cast<size_t> (block)), right (static_cast<size_t> (block));
    const auto blockTime = std::chrono::microseconds (1000000LL * block / 48000);
    long long sent = 0;
    std::puts ("ready");
    std::fflush (stdout);
    while (sent < frames)
    {
        keybus::Slot* slot = writer.ensureSlot();
        if (slot == nullptr)
            return 4;
        const int64_t p = slot->writePos;
        for (int i = 0; i < block; ++i)
        {
            left[static_cast<size_t> (i)] = static_cast<float> (p + i);
            right[static_cast<size_t> (i)] = -static_cast<float> (p + i);
        }
        writer.writeBlock (left.data(), right.data(), block, hostStart + sent, timed);
        sent += block;
        std::this_thread::sleep_for (blockTime);
    }
    return 0;
}
