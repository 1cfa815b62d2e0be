#pragma once
// QF.SEND: passes its audio through untouched and publishes it on the key bus under a short
// upper-case name that follows the host track until the user types one.

#include "keybus/Writer.h"

#include <juce_audio_processors/juce_audio_processors.h>

class QFSendProcessor : public juce::AudioProcessor, private juce::Timer
{
public:
    explicit QFSendProcessor (keybus::RegionFn keyBus = keybus::shared);
    ~QFSendProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& dest) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void updateTrackProperties (const TrackProperties& properties) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Cleans and applies a sender name; user is true when the user typed it. Any thread but the
        audio thread: hosts name tracks and restore states from threads of their own. */
    void setName (const juce::String& newName, bool user);

    /** The name as published: upper case, allowed characters only, trimmed, at most 16. */
    static juce::String cleanName (const juce::String& name);

    /** The published name, and whether the user typed it (else it follows the track). Any thread
        but the audio thread. */
    juce::String getSendName() const;
    bool isUserNamed() const;

    /** Peak level of the recent input blocks, decaying per block. Any thread. */
    float getInputLevel() const noexcept { return inputLevel.load (std::memory_order_relaxed); }
    /** How many blocks the host has had processed (wrapping): a window tells a stopped host by it. */
    uint32_t getProcessedBlocks() const noexcept { return processedBlocks.load (std::memory_order_relaxed); }

    /** The key bus slot this sender holds, or null. */
    const keybus::Slot* currentSlot() const noexcept { return writer.currentSlot(); }

    static constexpr int kMaxNameChars = 16;
    static constexpr int kTickMs = 400;
    static constexpr float kLevelDecayPerBlock = 0.9f;

private:
    friend struct QFSendTestAccess;

    void timerCallback() override;

    /** Where a name comes from: the user, the host (a restore keeps the flag it read), or the
        track (taken only while the user has named nothing). */
    enum class Naming
    {
        user,
        host,
        restoredUser,
        restoredTrack,
        track
    };
    /** Applies a name; true when the user typed a new one, which the host must learn of. */
    bool applyName (const juce::String& newName, Naming naming);

    std::atomic<float> inputLevel{ 0.0f };
    std::atomic<uint32_t> processedBlocks{ 0 };
    keybus::Writer writer;
    // The name and its flag change together: a host may save or restore the state on its own
    // thread while its message thread passes the track's name. Never taken on the audio thread.
    juce::CriticalSection nameLock;
    juce::String sendName{ keybus::kUnnamedSender };
    bool userNamed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QFSendProcessor)
};
