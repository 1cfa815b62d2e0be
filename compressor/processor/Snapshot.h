#pragma once
// The parameters the engine reads, resolved once so that the audio thread never looks anything up
// by name. Each is read from the parameter itself: a host's value counts from the moment the
// parameter holds it, before any of its listeners (the value tree, the window) has been told.

#include "compressor/dsp/EngineParams.h"

#include <juce_audio_processors/juce_audio_processors.h>

class Snapshot
{
public:
    explicit Snapshot (juce::AudioProcessorValueTreeState& tree);

    /** Reads every engine parameter once; a value that is not a finite number (a host may store
        one) reads as the parameter's default. Audio or message thread; lock-free. */
    a8526::Params read() const noexcept;

private:
    struct Source
    {
        const juce::AudioParameterFloat* number = nullptr; // one of the two
        const juce::AudioParameterBool* toggle = nullptr;
        float fallback = 0.0f; // the default, in the parameter's own units

        float get() const noexcept;
        bool on() const noexcept { return get() > 0.5f; }
    };
    struct Strip
    {
        Source thr, ratio, atk, rel, out, rms, soft, byp, m10, gthr, grate;
    };
    Strip strips[2];
    Source link;
    Source key;
};
