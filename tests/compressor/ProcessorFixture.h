#pragma once
// Helpers for driving a real QF8526Processor with real buffers.

#include "compressor/dsp/irdata.h"
#include "compressor/processor/PluginProcessor.h"
#include "support/ProcessorAccess.h"
#include "support/TestHelpers.h"

#include <chrono>
#include <thread>

namespace testsupport
{
/** Sets a QF.8526 parameter to a value in its own units, as a host would. */
inline void setParam (QF8526Processor& p, const juce::String& id, float plainValue)
{
    setParam (p.getParameterTree(), id, plainValue);
}

/** Settings under which the chain is transparent apart from tone, DC blocker and colour. */
inline void makeTransparent (QF8526Processor& p)
{
    for (const char* id : { "ratioA", "ratioB", "gthrA", "gthrB" })
        setParam (p, id, 0.0f);
}

/** Runs silent blocks until the background-loaded tone response is in use and its fade-in is
    over, so that what follows does not depend on when the loader thread ran. */
inline void settle (QF8526Processor& p, int blockSize)
{
    juce::AudioBuffer<float> silence (p.getTotalNumInputChannels(), blockSize);
    juce::MidiBuffer midi;
    const auto run = [&]
    {
        silence.clear();
        p.processBlock (silence, midi);
    };
    // Until then the framework runs a short placeholder response (a few samples at high rates).
    for (int i = 0; i < 2000 && QF8526TestAccess::toneResponseSize (p) < irdata::kTaps / 2; ++i)
    {
        run();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    const int fadeBlocks =
        static_cast<int> (QF8526TestAccess::sampleRate (p) * 0.1 / blockSize) + 2; // the swap fades in 50 ms
    for (int i = 0; i < fadeBlocks; ++i)
        run();
}

/** Index of the largest absolute sample of channel c. */
inline int peakIndex (const juce::AudioBuffer<float>& b, int c)
{
    int best = 0;
    for (int i = 1; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (c, i)) > std::abs (b.getSample (c, best)))
            best = i;
    return best;
}
} // namespace testsupport
