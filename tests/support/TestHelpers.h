#pragma once
// Small helpers shared by the processor, editor and host tests.

#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{
/** Sets a parameter of the tree to a value in its own units, as a host would. */
void setParam (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plainValue);

/** A saved-state blob in the framework's format (header, length, XML text and its terminator). */
juce::MemoryBlock stateBlob (const juce::String& xml);

/** XML documents declaring a document type or entities (expanding without end, applying a
    value, reaching outside) with root as their root element, each with what it tries. */
std::vector<std::pair<std::string, std::string>> documentTypeTexts (const std::string& root);

/** Delivers the framework's messages (timers, async calls) on this thread for ms milliseconds,
    as a running message loop would. */
void runMessagesFor (int ms);

/** Delivers the messages already waiting, without blocking. */
void dispatchPendingMessages();

/** Processes one block of a loud tone (0.9 peak on every channel of block) through processor, as
    a host's block. */
void playLoudBlock (juce::AudioProcessor& processor, juce::AudioBuffer<float>& block);

/** Counts the notices a host gets that a setting outside the parameters changed (a host marks
    its project modified on each). */
struct SettingChangeCounter : juce::AudioProcessorListener
{
    int count = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        count += details.nonParameterStateChanged ? 1 : 0;
    }
};

/** A host timeline at a given sample position, playing unless told otherwise. */
struct TestPlayHead : juce::AudioPlayHead
{
    int64_t position = 0;
    bool playing = true;

    juce::Optional<PositionInfo> getPosition() const override;
};
} // namespace testsupport
