#pragma once
// The sending side of the key bus: owns one slot, keeps it alive, publishes the sender's name
// and copies each audio block into the slot's rings. Never blocks the audio thread.

#include "Region.h"

#include <atomic>
#include <string>

namespace keybus
{
class Writer
{
public:
    explicit Writer (RegionFn regionFn = shared, ClockFn clock = nowMs);
    ~Writer();

    Writer (const Writer&) = delete;
    Writer& operator= (const Writer&) = delete;

    /** Stages a new name (UTF-8, cut to 23 bytes); it reaches the slot at the next block or tick.
        Message thread; may spin briefly while the audio thread copies the name. */
    void stageName (const std::string& utf8);

    /** Keeps the held slot if still owned, otherwise takes one. Audio thread, lock-free. */
    Slot* ensureSlot() noexcept;

    /** Copies one block into the held slot's rings, in pieces of at most kMaxWriteFrames. Audio
        thread, wait-free. */
    void writeBlock (const float* ch0, const float* ch1, int numSamples, int64_t hostPos, bool hostPosValid) noexcept;

    /** Heartbeat, level decay and the name (republished each time). Message thread, every 400 ms. */
    void tick() noexcept;

    /** Frees the slot if this writer still owns it. Message thread. */
    void release() noexcept;

    uint64_t getId() const noexcept { return id; }
    Slot* currentSlot() const noexcept { return slot.load (std::memory_order_acquire); }

private:
    void claim (Slot& target, int64_t now) noexcept;
    void tryPublish (Slot& target) noexcept;
    void writePiece (Slot* target, const float* ch0, const float* ch1, int numSamples, int64_t hostPos,
                     bool hostPosValid) noexcept;

    RegionFn regionFn;
    ClockFn clock;
    const uint64_t id;
    std::atomic<Slot*> slot{ nullptr };
    char nameBuf[kNameBytes] = { 'S', 'E', 'N', 'D' };
    std::atomic<bool> nameBusy{ false };
    std::atomic<bool> namePending{ false };

    static_assert (std::atomic<Slot*>::is_always_lock_free);
    static_assert (std::atomic<bool>::is_always_lock_free);
};
} // namespace keybus
