#pragma once
// Helpers for driving a real QF8526Processor with real buffers.

#include "compressor/dsp/irdata.h"
#include "compressor/processor/PluginProcessor.h"
#include "support/ProcessorAccess.h"
#include "support/TestHelpers.h"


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

/** Keyed from a key bus sender, with compression and the gate set to work: 48 kHz, 512 blocks. */
inline void keyBySender (QF8526Processor& p, const char* name)
{
    setParam (p, "key", 1.0f);
    setParam (p, "thrA", -20.0f);
    setParam (p, "gthrA", 0.5f);
    p.setKeySource (name);
    p.prepareToPlay (48000.0, 512);
}

/** Every sample of the block and every meter reading is a finite number. */
inline bool allFinite (const juce::AudioBuffer<float>& block, const QF8526Processor& p)
{
    for (int c = 0; c < block.getNumChannels(); ++c)
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (! std::isfinite (block.getSample (c, i)))
                return false;
    const auto m = p.readMeters();
    for (int k = 0; k < 2; ++k)
        if (! std::isfinite (m.grDb[k] + m.inDb[k] + m.outDb[k] + m.gateGain[k]))
            return false;
    return true;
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
