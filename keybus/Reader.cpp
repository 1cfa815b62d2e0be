#include "Reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace keybus
{
namespace
{
/** Finite samples pass bit-exactly; anything else a damaged sender left is silence. */
float sane (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

void silence (float* out0, float* out1, int n) noexcept
{
    std::fill (out0, out0 + n, 0.0f);
    std::fill (out1, out1 + n, 0.0f);
}
} // namespace

double Reader::heldKeyDelayMs (double wantedMs, double sampleRate, int keyBusDelay) noexcept
{
    const double wanted = std::isfinite (wantedMs) ? std::clamp (wantedMs, 0.0, double{ kMaxKeyDelayMs }) : 0.0;
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return wanted;
    // A sender runs up to one host block ahead of the chunk on the timeline, so an aligned read
    // sits that much further back than the lag: the ring keeps room for it too.
    const int block = std::clamp (keyBusDelay, 0, kMaxWriteFrames);
    const auto room = static_cast<double> (kMaxReadLag - 2 * block);
    return std::min (wanted, room * 1000.0 / sampleRate);
}

int64_t Reader::readLag (const ReadTiming& timing, int n) noexcept
{
    const double delayMs = heldKeyDelayMs (timing.keyDelayMs, timing.sampleRate, timing.keyBusDelay);
    const double rate = std::isfinite (timing.sampleRate) ? std::max (timing.sampleRate, 0.0) : 0.0;
    const auto delay = static_cast<int64_t> (std::floor (delayMs * 0.001 * rate + 0.5));
    const int64_t lag =
        std::clamp<int64_t> (delay + std::clamp (timing.keyBusDelay, 0, kMaxWriteFrames), 0, kMaxReadLag);
    return std::max<int64_t> (lag, std::clamp (n, 0, kMaxWriteFrames));
}

Reader::Reader (RegionFn fn, ClockFn clockFn) : readerId (randomId()), regionFn (fn), clock (clockFn) {}

// Claims the first entry that is empty or whose beat has gone stale. The exchange expects the id
// just loaded, so if another reader gets there first it fails and the search moves on.
void Reader::takeEntry (Slot& target, int64_t now) noexcept
{
    for (int k = 0; k < kReaderEntries; ++k)
    {
        uint64_t holder = atom (target.readerIds[k]).load (std::memory_order_acquire);
        const bool free =
            holder == 0 || ageMs (now, atom (target.readerBeatMs[k]).load (std::memory_order_relaxed)) >= kReaderFreeMs;
        if (free && atom (target.readerIds[k]).compare_exchange_strong (holder, readerId))
        {
            readerIndex = k;
            ownsEntry = true;
            return;
        }
    }
    // Every entry is held by a live reader: share one without claiming it, and try again later.
    readerIndex = static_cast<int> (readerId & 7u);
    // Being false makes the next read call this again.
    ownsEntry = false;
}

int64_t Reader::chooseStart (const Slot& target, int64_t w, int n, int64_t lag, const ReadTiming& timing) const noexcept
{
    // The offset maps the host timeline to ring positions: playPos 10000, offset 2000 and lag 512
    // give start 7488. The subtractions are overflow-checked because the offset comes from shared
    // memory.
    const int64_t offset = atomRead (target.hostOffset).load (std::memory_order_relaxed);
    const bool writerTimed = atomRead (target.hostPosValid).load (std::memory_order_relaxed) != 0;

    int64_t start = 0;
    if (timing.playPosValid && writerTimed && ! __builtin_sub_overflow (timing.playPos, offset, &start)
        && ! __builtin_sub_overflow (start, lag, &start))
    {
        // The whole chunk must be already written and recent enough; otherwise the untimed choices
        // below apply.
        if (start >= 0 && start <= w - n && w - start <= kAlignedWindow)
            return start;
    }
    // Carrying on where the last chunk ended avoids skipped or repeated samples, as long as the
    // reader is neither ahead of the writer nor too far behind.
    if (keySynced && keyReadPos + n <= w && w - keyReadPos <= lag + 2 * n + kContinuousSlack
        && w - keyReadPos <= kContinuousWindow)
        return keyReadPos;

    return w >= lag ? w - lag : 0;
}

bool Reader::read (const char* wanted, int n, const ReadTiming& timing, float* out0, float* out1) noexcept
{
    Region* region = regionFn();
    if (region == nullptr)
    {
        silence (out0, out1, n);
        detach();
        return false;
    }

    const int64_t now = clock();
    const int64_t lag = readLag (timing, n);

    bool cachedOk = false;
    if (keySlot != nullptr && isLive (*keySlot, now)
        && atom (keySlot->ownerId).load (std::memory_order_acquire) == keySlotOwner && sameName (keySlotName, wanted))
    {
        ++keyRecheck;
        cachedOk = keyRecheck % kRecheckChunks != 0;
    }

    if (! cachedOk)
    {
        Slot* found = findSender (*region, wanted, now);
        if (found != keySlot)
            detach();
        if (found == nullptr)
        {
            silence (out0, out1, n);
            return false;
        }
        keySlot = found;
        keySlotOwner = atom (found->ownerId).load (std::memory_order_acquire);
        std::memset (keySlotName, 0, sizeof (keySlotName));
        std::strncpy (keySlotName, wanted, kNameBytes - 1);
    }
    if (readerIndex < 0 || ! ownsEntry
        || atom (keySlot->readerIds[readerIndex]).load (std::memory_order_acquire) != readerId)
        takeEntry (*keySlot, now);

    const int64_t w = atomRead (keySlot->writePos).load (std::memory_order_acquire);
    if (w < 0 || w > kMaxWritePos)
    {
        // A position no writer could have reached: the slot is damaged.
        silence (out0, out1, n);
        return false;
    }
    const int64_t start = chooseStart (*keySlot, w, n, lag, timing);
    // A sender that has just started has not published this much yet: the ring there is being
    // written, or still holds an earlier sender's audio.
    const bool published = start + n <= w;
    keyReadPos = start + n;
    keySynced = published;
    if (published)
    {
        const float* ring0 = keySlot->ring[0];
        const float* ring1 = keySlot->ring[1];
        for (int i = 0; i < n; ++i)
        {
            out0[i] = sane (atomRead (ring0[(start + i) & kRingMask]).load (std::memory_order_relaxed));
            out1[i] = sane (atomRead (ring1[(start + i) & kRingMask]).load (std::memory_order_relaxed));
        }
    }
    else
        silence (out0, out1, n);

    // Only an entry of our own carries our beat: a beat left on a shared one would count us twice
    // once we move to an entry of our own (and keep a gone holder's entry from being freed).
    if (ownsEntry)
        atom (keySlot->readerBeatMs[readerIndex]).store (now, std::memory_order_relaxed);
    return published;
}

void Reader::detach() noexcept
{
    if (keySlot != nullptr && readerIndex >= 0 && ownsEntry)
    {
        // Zeroed before the id is released; the other way round, this could wipe the fresh beat of
        // a reader that had just claimed the entry.
        atom (keySlot->readerBeatMs[readerIndex]).exchange (int64_t{ 0 });
        // Only our own claim is cleared: a reader that took the entry meanwhile keeps it.
        uint64_t own = readerId;
        atom (keySlot->readerIds[readerIndex]).compare_exchange_strong (own, uint64_t{ 0 });
    }
    keySlot = nullptr;
    keySynced = false;
    readerIndex = -1;
    ownsEntry = false;
}
} // namespace keybus
