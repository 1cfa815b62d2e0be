#include "KeyInput.h"

#include <cstring>

KeyInput::KeyInput (keybus::RegionFn keyBus) : keyReader (keyBus) {}

KeyInput::~KeyInput() { keyReader.detach(); }

void KeyInput::prepare (int maxChunk) { keyBuffer.setSize (kChannels, maxChunk); }

void KeyInput::setName (const juce::String& name)
{
    // Whole UTF-8 characters only, so that the audio thread's byte comparison with the slot
    // names never meets a cut character.
    char bytes[kKeyNameBytes] = {};
    int used = 0;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto size = static_cast<int> (juce::CharPointer_UTF8::getBytesRequiredFor (*p));
        if (used + size > kKeyNameBytes - 1)
            break;
        std::memcpy (bytes + used, p.getAddress(), static_cast<size_t> (size));
        used += size;
    }
    const juce::SpinLock::ScopedLockType lock (keyNameLock);
    std::memcpy (keyName, bytes, sizeof (keyName));
}

KeyInput::Result KeyInput::fetch (const juce::AudioBuffer<float>& chunk, const juce::AudioProcessor::Bus* sideChain,
                                  bool keyOn, const keybus::ReadTiming& timing) noexcept
{
    char wanted[kKeyNameBytes];
    if (keyNameLock.tryEnter())
    {
        std::memcpy (wanted, keyName, sizeof (wanted));
        keyNameLock.exit();
    }
    else
        std::memcpy (wanted, keyNameSeen, sizeof (wanted));
    std::memcpy (keyNameSeen, wanted, sizeof (wanted));

    const int n = chunk.getNumSamples();
    Result result;
    result.fromBus = wanted[0] != 0;
    if (result.fromBus && keyOn)
    {
        keyBuffer.setSize (kChannels, n, false, false, true);
        result.present =
            keyReader.read (wanted, n, timing, keyBuffer.getWritePointer (0), keyBuffer.getWritePointer (1));
        return result;
    }
    keyReader.detach();
    if (! result.fromBus)
        result.present = copySideChain (chunk, sideChain);
    return result;
}

bool KeyInput::copySideChain (const juce::AudioBuffer<float>& chunk,
                              const juce::AudioProcessor::Bus* sideChain) noexcept
{
    const int channels = sideChain != nullptr ? sideChain->getNumberOfChannels() : 0;
    if (channels <= 0)
        return false;
    const int n = chunk.getNumSamples();
    keyBuffer.setSize (kChannels, n, false, false, true);
    const int first = sideChain->getChannelIndexInProcessBlockBuffer (0);
    keyBuffer.copyFrom (0, 0, chunk, first, 0, n);
    keyBuffer.copyFrom (1, 0, chunk, first + std::min (2, channels) - 1, 0, n);
    return true;
}
