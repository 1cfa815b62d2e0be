#pragma once
// QF.8526 as the host sees it: three buses, 26 parameters, the block driver, the chunk
// processor, key source selection and saved state. The processor owns every piece of state;
// editors only read its atomics and call setKeySource.

#include "Engine.h"
#include "Snapshot.h"
#include "keybus/Reader.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

class QF8526Processor : public juce::AudioProcessor
{
public:
    explicit QF8526Processor (keybus::RegionFn keyBus = keybus::shared);
    ~QF8526Processor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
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
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    /** Chooses the key bus sender by name (cut to 23 characters); empty selects the side-chain bus.
        Message thread. */
    void setKeySource (const juce::String& name);

    /** The current parameter snapshot in engineering units. Audio or message thread; lock-free. */
    a8526::Params readParams() const noexcept;

    /** Processes one chunk of at most maxChunk samples in place. Audio thread. */
    void processChunk (juce::AudioBuffer<float>& chunk) noexcept;

    static constexpr int kKeyNameBytes = keybus::kNameBytes;
    static constexpr int kMaxKeySourceChars = kKeyNameBytes - 1;
    static constexpr float kMaxKeyDelayMs = 250.0f;
    static constexpr float kDefaultUiScale = 0.85f;

    juce::AudioProcessorValueTreeState apvts;

    // Published for the editor by the audio thread; channel A then B.
    std::atomic<float> meterGrDb[2]{ 0.0f, 0.0f };
    std::atomic<float> meterInDb[2]{ -100.0f, -100.0f };
    std::atomic<float> meterOutDb[2]{ -100.0f, -100.0f };
    std::atomic<float> meterGateGain[2]{ 1.0f, 1.0f };
    std::atomic<bool> keySignal{ false };
    std::atomic<int> mainChannels{ 2 };

    // Written by the editor and the state restore.
    std::atomic<float> uiScale{ kDefaultUiScale };
    juce::String keySource;
    std::atomic<float> keyDelayMs{ 0.0f };

    a8526::Engine engine;
    juce::dsp::Oversampling<float> oversampler[2];
    juce::dsp::Convolution convolution;
    juce::AudioBuffer<float> keyBuffer, bypassDelayBuffer, keyBusDelayBuffer;

    int maxChunk = 512;
    std::atomic<bool> keyFromBus{ false };
    double sampleRate = 0.0;
    int osLatency = 0, keyBusDelay = 512, keyBusDelayPos = 0, bypassDelayPos = 0;
    int64_t playPos = 0;
    bool playPosValid = false;
    char keyNameSeen[kKeyNameBytes] = {};

    keybus::RegionFn keyBus;
    keybus::Reader keyReader;
    juce::SpinLock keyNameLock;
    char keyName[kKeyNameBytes] = {};

    static_assert (std::atomic<float>::is_always_lock_free);
    static_assert (std::atomic<bool>::is_always_lock_free);

private:
    static BusesProperties busLayout();
    bool readKeyFromBus (const char* wanted, int n) noexcept;
    void reportLatency();

    Snapshot snapshot;
    std::atomic<float>* keySwitch = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QF8526Processor)
};
