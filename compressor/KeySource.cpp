#include "PluginProcessor.h"

#include <cstring>

void QF8526Processor::setKeySource (const juce::String& name)
{
    keySource = name.substring (0, kMaxKeySourceChars);

    // Whole UTF-8 characters only, at most 23 bytes, so that the audio thread's byte comparison
    // with the slot names never meets a cut character.
    char bytes[kKeyNameBytes] = {};
    int used = 0;
    for (auto p = keySource.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto size = static_cast<int> (juce::CharPointer_UTF8::getBytesRequiredFor (*p));
        if (used + size > kMaxKeySourceChars)
            break;
        std::memcpy (bytes + used, p.getAddress(), static_cast<size_t> (size));
        used += size;
    }
    {
        const juce::SpinLock::ScopedLockType lock (keyNameLock);
        std::memcpy (keyName, bytes, sizeof (keyName));
    }

    if (sampleRate > 0.0)
    {
        keyFromBus.store (keySource.isNotEmpty());
        reportLatency();
    }
}
