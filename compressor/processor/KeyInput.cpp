/*
 * Turns a chosen sender name into two channels of key audio for each chunk. setName stores the
 * name as a zero-padded byte array, and fetch takes a copy of it, then fills keyBuffer from the
 * bus reader or from the side-chain channels. The Result tells the caller whether keyBuffer is
 * worth reading and whether the programme has to be delayed.
 */
#include "KeyInput.h"

#include "border/core/Utf8.h"

#include <cstring>

KeyInput::KeyInput (keybus::RegionFn keyBus, keybus::ClockFn clock) : keyReader (keyBus, clock) {}

KeyInput::~KeyInput() { keyReader.detach(); }

// Allocates up front: the later setSize calls on the audio thread reuse this memory for chunks no
// longer than maxChunk.
void KeyInput::prepare (int maxChunk) { keyBuffer.setSize (kChannels, maxChunk); }

juce::String KeyInput::validName (const juce::String& name, int maxChars)
{
    // Names reach us from the key bus, where any program can write any bytes: invalid UTF-8 is
    // dropped byte by byte, so that character counts and the byte cut below agree.
    const auto* bytes = reinterpret_cast<const unsigned char*> (name.toRawUTF8());
    const int size = static_cast<int> (name.getNumBytesAsUTF8());
    juce::MemoryOutputStream kept;
    for (int i = 0, chars = 0; i < size && chars < maxChars;)
    {
        // A bad byte advances i but not chars, so A, 0xFF, B yields AB and counts as two
        // characters.
        if (const int length = border::utf8CharacterLength (bytes + i, size - i); length > 0)
        {
            kept.write (bytes + i, static_cast<size_t> (length));
            i += length;
            ++chars;
        }
        else
            ++i;
    }
    return kept.toUTF8();
}

void KeyInput::setName (const juce::String& name)
{
    // Whole characters only, at most 23 bytes, so that the audio thread's byte comparison with
    // the slot names never meets a cut character.
    char bytes[kKeyNameBytes] = {};
    const auto* source = reinterpret_cast<const unsigned char*> (name.toRawUTF8());
    const int size = static_cast<int> (name.getNumBytesAsUTF8());
    for (int used = 0, length = 0; used < size; used += length)
    {
        length = border::utf8CharacterLength (source + used, size - used);
        // After 22 bytes a two-byte character would make 24, over the limit of 23, so the copy
        // ends there and the zeros already in the array terminate the name.
        if (length == 0 || used + length > kKeyNameBytes - 1)
            break;
        std::memcpy (bytes + used, source + used, static_cast<size_t> (length));
    }
    // The name is built before locking, so the lock covers one short copy and the audio thread
    // seldom finds it taken.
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
    // Reached when the side chain is wanted or the key switch is off. In the second case fromBus
    // stays true with no key present, so the latency does not change as the switch moves.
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
    // A mono side chain gives first + 1 - 1, the same channel for both sides; two or more channels
    // give first + 1.
    keyBuffer.copyFrom (1, 0, chunk, first + std::min (2, channels) - 1, 0, n);
    return true;
}
