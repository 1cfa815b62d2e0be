#pragma once
// A long response convolved at no latency, at a cost per call that follows the call's length.
// Its first taps run as a direct filter; the rest is cut into segments of uniform partitions,
// each segment's partitions longer than the last and each beginning no earlier than its own
// partition length, so that a partition's share of the output is computed (through the shared
// FFT plans) as soon as a whole partition of input has arrived and before any of it is due. The
// shares wait in an output ring until their time comes. The two channels travel as the real and
// imaginary parts of one complex signal: the response is real, so one complex transform each way
// carries both. Plain C++; any call length works.

#include "FftPlans.h"
#include "InputLines.h"
#include "Stagger.h"

#include <vector>

namespace a8526
{
class Convolver
{
public:
    static constexpr int kMaxChannels = 2;

    /** Takes the response (taps, a multiple of the first partition) for channels; false, and no
        filtering until the next prepare, when FFTW made no plan for it. Not on the audio thread. */
    bool prepare (const float* response, int taps, int channels);
    void reset() noexcept;

    /** Filters channels in place, any length (leaves them as they are when unprepared). Audio
        thread; allocates nothing. */
    void process (float* const* io, int channels, int n) noexcept;

private:
    /** Taps [length, length + partitions × length) as spectra of `length`-sample partitions: a
        segment begins at its own partition length. */
    struct Segment
    {
        const FftPlan* plan = nullptr; // for 2 × length values
        int length = 0, partitions = 0;
        FftwFloats response; // per partition, its 2 × length bins split: all re, then all im
        FftwFloats history;  // the same for the inputs, a ring of partitions
        int newest = 0;      // the ring's newest partition
    };

    /** False when FFTW made no plan for the segment's partitions. */
    bool prepareSegment (Segment& s, const float* response, int taps, int length, int end);
    /** The inputs of the last whole partition of s, heard just now: their share of the output. */
    void runSegment (Segment& s, int channels) noexcept;
    void processChunk (float* const* io, int channels, int offset, int n) noexcept;

    bool ready = false;
    int channelCount = 0, directTaps = 0;
    std::vector<float> direct; // the first taps, last one first
    std::vector<Segment> segments;

    InputLines inputs;                     // per channel, the last `kept` inputs, then the chunk's
    std::vector<float> ring[kMaxChannels]; // per channel, the outputs' shares until they are due
    int kept = 0, ringMask = 0;
    Stagger stagger;        // where this instance's partitions begin
    long long time = 0;     // samples heard since reset, counting the stagger's silence
    FftwFloats frame, bins; // one transform's scratch
};
} // namespace a8526
