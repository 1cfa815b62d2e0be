#pragma once
// The compressor's side of the key bus: finds the slot carrying the wanted sender name, listens
// on one of its reader entries and copies each chunk's key audio out of the rings, aligned by the
// host timeline when both sides know it. Audio thread only; wait-free after the one-time attach.

#include "Region.h"

namespace keybus
{
/** Where the chunk being read sits, and how far behind the writer it reads. */
struct ReadTiming
{
    double sampleRate = 0.0;
    float keyDelayMs = 0.0f; // held to 0..250 and to what the ring has room for here
    int keyBusDelay = 0;     // the programme delay in samples, at most kMaxWriteFrames
    int64_t playPos = 0;     // host position of the chunk's first sample
    bool playPosValid = false;
};

class Reader
{
public:
    explicit Reader (RegionFn regionFn = shared, ClockFn clock = nowMs);

    Reader (const Reader&) = delete;
    Reader& operator= (const Reader&) = delete;

    /** Fills out0/out1 with n key samples; false (and n zeros) when no sender delivered them. */
    bool read (const char* wanted, int n, const ReadTiming& timing, float* out0, float* out1) noexcept;

    /** Leaves the current slot, releasing the reader entry if it is this reader's own. */
    void detach() noexcept;

    /** The key delay honoured at a rate with this programme delay, in ms: the wanted one (held to
        0..250), or less where the read lag would not stay clear of the writer in the ring. */
    static double heldKeyDelayMs (double wantedMs, double sampleRate, int keyBusDelay) noexcept;

    static constexpr int kRecheckChunks = 64;
    static constexpr float kMaxKeyDelayMs = 250.0f;
    // Reads keep within kMaxReadLag of the published position, clear of the piece being written.
    static constexpr int64_t kAlignedWindow = kMaxReadLag;
    static constexpr int64_t kContinuousWindow = kMaxReadLag;
    static constexpr int64_t kContinuousSlack = 2048;

    const uint64_t readerId;
    Slot* keySlot = nullptr;
    uint64_t keySlotOwner = 0;
    char keySlotName[kNameBytes] = {};
    int readerIndex = -1;
    bool ownsEntry = false; // false while sharing an entry because all eight were taken: no beat there
    int64_t keyReadPos = 0;
    bool keySynced = false;
    int keyRecheck = 0;

private:
    void takeEntry (Slot& target, int64_t now) noexcept;
    int64_t chooseStart (const Slot& target, int64_t w, int n, int64_t lag, const ReadTiming& timing) const noexcept;
    /** Frames behind the writer the chunk starts: the held key delay and the programme delay. */
    static int64_t readLag (const ReadTiming& timing, int n) noexcept;

    RegionFn regionFn;
    ClockFn clock;
};
} // namespace keybus
