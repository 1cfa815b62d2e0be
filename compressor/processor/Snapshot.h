#pragma once
// The parameter atomics the engine reads, resolved once so that the audio thread never looks
// anything up by name.

#include "compressor/dsp/EngineParams.h"

#include <juce_audio_processors/juce_audio_processors.h>

class Snapshot
{
public:
    explicit Snapshot (juce::AudioProcessorValueTreeState& tree);

    /** Reads every engine parameter once. Audio or message thread; lock-free. */
    a8526::Params read() const noexcept;

private:
    struct Strip
    {
        std::atomic<float>*thr, *ratio, *atk, *rel, *out, *rms, *soft, *byp, *m10, *gthr, *grate;
    };
    Strip strips[2];
    std::atomic<float>* link;
    std::atomic<float>* key;
};
