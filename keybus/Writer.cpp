#include "Writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace keybus
{
Writer::Writer (RegionFn fn, ClockFn clockFn) : regionFn (fn), clock (clockFn), id (randomId()) {}

Writer::~Writer() { release(); }

void Writer::stageName (const std::string& utf8)
{
    const std::string copy (utf8);
    while (nameBusy.exchange (true, std::memory_order_acquire))
    {
    }
    std::memset (nameBuf, 0, sizeof (nameBuf));
    std::memcpy (nameBuf, copy.data(), std::min<std::size_t> (copy.size(), kNameBytes - 1));
    nameBusy.store (false, std::memory_order_release);
    namePending.exchange (true);
}

void Writer::tryPublish (Slot& target) noexcept
{
    if (nameBusy.exchange (true, std::memory_order_acquire))
    {
        // The message thread is staging a name: a later block or tick publishes it.
        namePending.exchange (true);
        return;
    }
    // Odd while the bytes change, even after, whatever another process left in the counter: a
    // counter left odd would otherwise stay odd and hide the name from every reader for good.
    const uint32_t writing = atom (target.nameSeq).load (std::memory_order_relaxed) | 1u;
    atom (target.nameSeq).store (writing, std::memory_order_seq_cst);
    copyNameBytes (target.name, nameBuf, std::memory_order_relaxed);
    atom (target.nameSeq).store (writing + 1, std::memory_order_seq_cst);
    nameBusy.store (false, std::memory_order_release);
}

Slot* Writer::ensureSlot() noexcept
{
    if (Slot* held = slot.load (std::memory_order_acquire))
        if (atom (held->ownerId).load (std::memory_order_acquire) == id)
        {
            // Still ours; a state damaged by someone else would hide it from every reader.
            if (atom (held->state).load (std::memory_order_relaxed) != kLive)
                atom (held->state).store (kLive, std::memory_order_release);
            return held;
        }

    slot.store (nullptr, std::memory_order_release);
    Region* region = regionFn();
    if (region == nullptr)
        return nullptr;

    const int64_t now = clock();
    for (Slot& candidate : region->slots)
    {
        int32_t state = atom (candidate.state).load (std::memory_order_acquire);
        const bool takeable =
            state == kFree || ageMs (now, atom (candidate.heartbeatMs).load (std::memory_order_relaxed)) > kTakeoverMs;
        if (! takeable || ! atom (candidate.state).compare_exchange_strong (state, kClaiming))
            continue;
        // Another writer may have taken the slot between our look and our claim (its state went
        // back to live on the way): its fresh heartbeat says so, and the slot stays its own.
        if (state != kFree && ageMs (now, atom (candidate.heartbeatMs).load (std::memory_order_acquire)) <= kTakeoverMs)
        {
            atom (candidate.state).exchange (state);
            continue;
        }

        claim (candidate, now);
        atom (candidate.state).exchange (kLive);
        slot.store (&candidate, std::memory_order_release);
        return &candidate;
    }
    return nullptr;
}

void Writer::claim (Slot& target, int64_t now) noexcept
{
    atom (target.ownerId).exchange (id);
    atom (target.heartbeatMs).exchange (now);
    atom (target.level).exchange (0.0f);
    atom (target.hostPosValid).exchange (0);
    for (auto& beat : target.readerBeatMs)
        atom (beat).exchange (int64_t{ 0 });

    // A previous owner may have left audio in the rings or a position no reader can use.
    for (auto& ring : target.ring)
        for (float& sample : ring)
            atom (sample).store (0.0f, std::memory_order_relaxed);
    const int64_t writePos = atom (target.writePos).load (std::memory_order_relaxed);
    if (writePos < 0 || writePos > kMaxWritePos)
        atom (target.writePos).store (int64_t{ 0 }, std::memory_order_relaxed);
    tryPublish (target);
}

void Writer::writeBlock (const float* ch0, const float* ch1, int numSamples, int64_t hostPos,
                         bool hostPosValid) noexcept
{
    Slot* target = slot.load (std::memory_order_acquire);
    if (target == nullptr || numSamples <= 0)
        return;

    if (namePending.exchange (false))
        tryPublish (*target);
    // Readers keep clear of kMaxWriteFrames past the published position, no further.
    for (int done = 0; done < numSamples; done += kMaxWriteFrames)
        writePiece (target, ch0 + done, ch1 + done, std::min (kMaxWriteFrames, numSamples - done),
                    static_cast<int64_t> (static_cast<uint64_t> (hostPos) + static_cast<uint64_t> (done)),
                    hostPosValid);
}

void Writer::writePiece (Slot* target, const float* ch0, const float* ch1, int numSamples, int64_t hostPos,
                         bool hostPosValid) noexcept
{
    // A position no writer could have reached was written by someone else: start again at 0.
    int64_t p = atom (target->writePos).load (std::memory_order_relaxed);
    if (p < 0 || p > kMaxWritePos)
        p = 0;
    float peak = 0.0f;
    const float* const sources[kNumRings] = { ch0, ch1 };
    for (int r = 0; r < kNumRings; ++r)
    {
        float* ring = target->ring[r];
        const float* src = sources[r];
        for (int i = 0; i < numSamples; ++i)
        {
            // Relaxed: a plain store on the machine; writePos's release publishes it.
            atom (ring[(p + i) & kRingMask]).store (src[i], std::memory_order_relaxed);
            peak = std::max (peak, std::abs (src[i]));
        }
    }

    atom (target->hostOffset).store ((hostPosValid ? hostPos : 0) - p, std::memory_order_relaxed);
    atom (target->hostPosValid).store (hostPosValid ? 1 : 0, std::memory_order_relaxed);
    atom (target->writePos).store (p + numSamples, std::memory_order_release);
    const float level = atom (target->level).load (std::memory_order_relaxed);
    atom (target->level).store (std::max (0.8f * level, peak), std::memory_order_relaxed);
    atom (target->heartbeatMs).store (clock(), std::memory_order_relaxed);
}

void Writer::tick() noexcept
{
    Slot* target = slot.load (std::memory_order_acquire);
    if (target == nullptr)
        return;
    // A slot taken over by another writer is theirs: stamping it would keep it alive after they die.
    if (atom (target->ownerId).load (std::memory_order_acquire) != id)
    {
        slot.store (nullptr, std::memory_order_release);
        return;
    }

    atom (target->heartbeatMs).exchange (clock());
    atom (target->level).exchange (0.5f * atom (target->level).load (std::memory_order_relaxed));
    // Republished every tick, so that a name damaged in the region does not stay hidden.
    namePending.exchange (false);
    tryPublish (*target);
}

void Writer::release() noexcept
{
    if (Slot* target = slot.load (std::memory_order_acquire))
    {
        if (atom (target->ownerId).load (std::memory_order_acquire) == id)
        {
            atom (target->heartbeatMs).exchange (int64_t{ 0 });
            atom (target->state).exchange (kFree);
            // Only our own claim is cleared: a writer that took the slot meanwhile keeps it.
            uint64_t own = id;
            atom (target->ownerId).compare_exchange_strong (own, uint64_t{ 0 });
        }
    }
    slot.store (nullptr, std::memory_order_release);
}
} // namespace keybus
