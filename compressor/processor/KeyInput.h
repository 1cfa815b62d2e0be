#pragma once
// Where each chunk's key comes from: the sender chosen by name on the key bus, or the host's
// side-chain bus. The message thread hands the wanted name over under keyNameLock; the audio
// thread only tries that lock and otherwise keeps the name it saw last.

#include "keybus/Reader.h"

#include <juce_audio_processors/juce_audio_processors.h>

class KeyInput
{
public:
    static constexpr int kKeyNameBytes = keybus::kNameBytes;
    static constexpr int kChannels = 2;

    KeyInput (keybus::RegionFn keyBus, keybus::ClockFn clock);
    ~KeyInput();

    /** Sizes keyBuffer for chunks of up to maxChunk samples. Message thread. */
    void prepare (int maxChunk);

    /** The name as valid UTF-8 (invalid bytes dropped), cut to maxChars characters. */
    static juce::String validName (const juce::String& name, int maxChars);

    /** Wants the sender with this name (whole characters of valid UTF-8, at most 23 bytes);
        empty wants the side-chain bus. Message thread. */
    void setName (const juce::String& name);

    struct Result
    {
        bool present = false; // keyBuffer holds this chunk's key
        bool fromBus = false; // a key bus sender is wanted, found or not
    };

    /** Fills keyBuffer for the chunk from the wanted sender (when keyOn) or from the side-chain
        channels of the chunk. Audio thread; wait-free. */
    Result fetch (const juce::AudioBuffer<float>& chunk, const juce::AudioProcessor::Bus* sideChain, bool keyOn,
                  const keybus::ReadTiming& timing) noexcept;

    /** The key of the last fetch that found one, two channels. */
    const float* const* channels() const noexcept { return keyBuffer.getArrayOfReadPointers(); }

    const keybus::Reader& reader() const noexcept { return keyReader; }
    const char* wantedName() const noexcept { return keyName; }

private:
    bool copySideChain (const juce::AudioBuffer<float>& chunk, const juce::AudioProcessor::Bus* sideChain) noexcept;

    juce::AudioBuffer<float> keyBuffer;
    keybus::Reader keyReader;
    juce::SpinLock keyNameLock;
    char keyName[kKeyNameBytes] = {};
    char keyNameSeen[kKeyNameBytes] = {};
};
