#pragma once
// The key bus: one POSIX shared-memory region through which senders in any process hand their
// audio to compressors in any other. The layout is a wire format shared by separately built
// programs; every offset below is checked at compile time in Region.cpp.

#include <atomic>
#include <cstdint>

namespace keybus
{
inline constexpr const char* kObjectName = "/qf8526.keybus.v2";

inline constexpr int kNumSlots = 16;
inline constexpr int kRingFrames = 65536;
inline constexpr int64_t kRingMask = kRingFrames - 1;
inline constexpr int kNumRings = 2;
// A writer publishes at most this many frames at once (longer blocks go in pieces), so a reader
// that stays within kMaxReadLag frames of the published position never meets frames being written.
inline constexpr int kMaxWriteFrames = 8192;
inline constexpr int64_t kMaxReadLag = kRingFrames - kMaxWriteFrames;
inline constexpr int kNameBytes = 24;                 // 23 characters and the terminating zero
inline constexpr const char* kUnnamedSender = "SEND"; // what a sender publishes until it is named
inline constexpr int kReaderEntries = 8;
inline constexpr uint32_t kMagic = 0x51463835; // "QF85"
inline constexpr uint32_t kVersion = 2;

// Liveness rules, in key bus clock milliseconds.
inline constexpr int64_t kLiveMs = 1499;       // a slot is live while now - heartbeat <= this
inline constexpr int64_t kTakeoverMs = 3000;   // a writer may take a slot silent for longer
inline constexpr int64_t kListenerMs = 1500;   // a reader entry listens while now - beat < this
inline constexpr int64_t kReaderFreeMs = 1501; // a reader entry may be taken at this age
inline constexpr int kNameReadAttempts = 8;

// Limits on what is believed of the shared memory, which any process of the user can write.
inline constexpr int64_t kClockSkewMs = 1000;               // a stamp further ahead than this is corrupt
inline constexpr int64_t kMaxWritePos = int64_t{ 1 } << 56; // far beyond years of audio

enum SlotState : int32_t
{
    kFree = 0,
    kClaiming = 1,
    kLive = 2,
};

struct Header
{
    uint32_t magic;
    uint32_t version;
};

struct Slot
{
    int32_t state;
    int32_t padding0;
    uint64_t ownerId;
    int64_t heartbeatMs;
    int64_t writePos;
    int64_t hostOffset;
    int32_t hostPosValid;
    uint32_t nameSeq;
    char name[kNameBytes];
    float level;
    int32_t padding1;
    uint64_t readerIds[kReaderEntries];
    int64_t readerBeatMs[kReaderEntries];
    float ring[kNumRings][kRingFrames];
};

struct Region
{
    Header header;
    Slot slots[kNumSlots];
};

inline constexpr std::size_t kSlotBytes = 524496;
inline constexpr std::size_t kRegionBytes = 8391944;

/** Atomic view of a field of the mapped region; the region is shared with other processes. */
template <typename T> std::atomic_ref<T> atom (T& field) noexcept { return std::atomic_ref<T> (field); }

/** Atomic view for readers that only hold a const slot; loads never write the memory. */
template <typename T> std::atomic_ref<T> atomRead (const T& field) noexcept
{
    return std::atomic_ref<T> (const_cast<T&> (field));
}

/** Copies name bytes as single-byte atomics: the sequence counter catches a torn copy, and the
    bytes themselves never race. Readers load with acquire order, which keeps the sequence
    counter's second load after the copy (the same order an acquire fence gives, and one that
    ThreadSanitizer can follow). */
void copyNameBytes (char* dst, const char* src, std::memory_order loadOrder) noexcept;

/** Key bus clock: whole milliseconds of the system-wide monotonic clock. */
int64_t nowMs() noexcept;

/** Where writers and readers take the time: nowMs() in the products, a clock the test moves in
    tests of the liveness rules. */
using ClockFn = int64_t (*)() noexcept;

/** Maps the named object, creating and stamping it when new; null when it cannot be used: an
    object owned by another user or open to group or others, a link, an object of the wrong size
    or with a foreign header (left exactly as it was). The pages are faulted in here, so that the
    audio threads never fault. Production code reaches the region only through shared(); tests
    pass their own names. Note: another process of the same user can still truncate the object
    while it is mapped, which raises SIGBUS in every process that maps it; the object's mode
    (0600) keeps that to the user's own programs. */
Region* attach (const char* objectName) noexcept;

/** The process-wide mapping of the key bus, attached once on first use (a failure is final). */
Region* shared() noexcept;

/** How writers and readers find their region: shared() in the products, a test region in tests. */
using RegionFn = Region* (*)() noexcept;

/** No region: for a processor that must never reach the key bus (the build's preset writer). */
inline Region* none() noexcept { return nullptr; }

/** Copies the slot's name into dst (24 bytes); empty when no consistent copy could be taken. */
void readName (const Slot& slot, char* dst) noexcept;

/** A new instance identifier, never 0 (bit 0 is always set). Uses the system's random device and
    falls back to clock, process and address entropy where that device is unavailable. */
uint64_t randomId() noexcept;

/** Milliseconds from stamp to now; a stamp that is corrupt (ahead of now by more than the clock
    skew, or too far back to subtract) counts as infinitely old. */
int64_t ageMs (int64_t now, int64_t stamp) noexcept;

/** True when the slot is live for readers and listings at time now. */
bool isLive (const Slot& slot, int64_t now) noexcept;

/** Number of reader entries of the slot that count as listeners at time now. */
int countListeners (const Slot& slot, int64_t now) noexcept;

/** Compares two 24-byte name buffers as NUL-terminated strings. */
bool sameName (const char* a, const char* b) noexcept;

/** The first live slot, in slot order, whose name is the wanted one; null when there is none. */
Slot* findSender (Region& region, const char* wanted, int64_t now) noexcept;
} // namespace keybus
