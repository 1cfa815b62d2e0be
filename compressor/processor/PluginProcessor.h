#pragma once
// QF.8526 as the host sees it: three buses, 26 parameters, the block driver, the chunk
// processor, key source selection and saved state. The processor owns every piece of state;
// editors read it through the accessors below and change only the key source, the key delay
// and the zoom.

#include "DelayRing.h"
#include "KeyInput.h"
#include "ProgrammeChain.h"
#include "Snapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

class QF8526Processor : public juce::AudioProcessor
{
public:
    /** Makes the window; the plug-in entry supplies it, so that the processor needs no GUI code. */
    using EditorFactory = juce::AudioProcessorEditor* (*)(QF8526Processor&);

    /** keyClock is where the key bus reader takes the time: the key bus clock, or a clock a test
        moves to check the senders' liveness rules through the whole processor. */
    explicit QF8526Processor (keybus::RegionFn keyBus = keybus::shared, EditorFactory makeEditor = nullptr,
                              keybus::ClockFn keyClock = keybus::nowMs);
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
    /** The saved state without the window's zoom: what a preset holds, so that loading one keeps
        the window's size. */
    void getPresetState (juce::MemoryBlock& dest);
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    /** Chooses the key bus sender by name (cut to 23 characters); empty selects the side-chain bus.
        Reports the latency it brings at once, and tells the host the setting changed. Message
        thread. */
    void setKeySource (const juce::String& name);
    const juce::String& getKeySource() const noexcept { return keySource; }

    /** Key delay in ms, clamped to 0..250; tells the host the setting changed. Message thread. */
    void setKeyDelayMs (float ms);
    float getKeyDelayMs() const noexcept { return keyDelayMs.load(); }
    /** The key delay honoured at the prepared rate, in ms: the wanted one, or less above about
        200 kHz, where the key bus ring holds less than 250 ms. Message thread. */
    float getHeldKeyDelayMs() const noexcept;

    /** Window zoom, stored with the state; a restored zoom is held within these limits. Below
        0.75 the window's smallest text would fall under 6 px. */
    static constexpr float kMinUiScale = 0.75f, kMaxUiScale = 2.0f;
    /** More than the zoom a window's rounding to whole pixels can change (half a pixel of the
        1530-unit canvas). */
    static constexpr float kUiScaleRounding = 0.001f;
    /** Tells the host the setting changed. Message thread. */
    void setUiScale (float scale);
    float getUiScale() const noexcept { return uiScale.load(); }

    /** The current parameter snapshot in engineering units. Audio or message thread; lock-free. */
    a8526::Params readParams() const noexcept;

    /** Meter readings published by the audio thread, channel A then B. */
    struct Meters
    {
        float grDb[2];
        float inDb[2];
        float outDb[2];
        float gateGain[2];
    };
    Meters readMeters() const noexcept;
    /** What the meters read with nothing processed: no reduction, no level, the gate open. */
    static constexpr Meters kRestingMeters{
        { 0.0f, 0.0f }, { -100.0f, -100.0f }, { -100.0f, -100.0f }, { 1.0f, 1.0f }
    };
    /** How many blocks the host has had processed (wrapping): a window tells a stopped host by it. */
    uint32_t getProcessedBlocks() const noexcept { return processedBlocks.load (std::memory_order_relaxed); }
    bool hasKeySignal() const noexcept { return keySignal.load (std::memory_order_relaxed); }
    int getMainChannels() const noexcept { return mainChannels.load (std::memory_order_relaxed); }

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return apvts; }
    const keybus::Region* getKeyBus() const noexcept { return keyBus(); }

    /** Processes one chunk of at most maxChunk samples in place. Audio thread. */
    void processChunk (juce::AudioBuffer<float>& chunk) noexcept;

    static constexpr int kMaxKeySourceChars = KeyInput::kKeyNameBytes - 1;
    static constexpr float kMaxKeyDelayMs = 250.0f;
    static constexpr float kDefaultUiScale = 0.85f;

private:
    friend struct QF8526TestAccess;

    static BusesProperties busLayout();
    void readPlayHead() noexcept;
    keybus::ReadTiming readTiming() const noexcept;
    void publishMeters() noexcept;
    static void guardProgramme (juce::AudioBuffer<float>& chunk, int channels) noexcept;
    int currentLatency() const noexcept;
    void reportLatency();
    void settingChanged();
    bool chooseKeySource (const juce::String& name);
    juce::ValueTree knownParameters (const juce::XmlElement& xml) const;
    void writeState (juce::MemoryBlock& dest, bool withZoom);

    juce::AudioProcessorValueTreeState apvts;
    Snapshot snapshot;
    const juce::AudioProcessorParameter* keySwitch = nullptr;
    EditorFactory makeEditor;

    // Published for the editor by the audio thread; channel A then B.
    std::atomic<float> meterGrDb[2]{ kRestingMeters.grDb[0], kRestingMeters.grDb[1] };
    std::atomic<float> meterInDb[2]{ kRestingMeters.inDb[0], kRestingMeters.inDb[1] };
    std::atomic<float> meterOutDb[2]{ kRestingMeters.outDb[0], kRestingMeters.outDb[1] };
    std::atomic<float> meterGateGain[2]{ kRestingMeters.gateGain[0], kRestingMeters.gateGain[1] };
    std::atomic<uint32_t> processedBlocks{ 0 };
    std::atomic<bool> keySignal{ false };
    std::atomic<int> mainChannels{ 2 };

    // Written by the editor and the state restore.
    std::atomic<float> uiScale{ kDefaultUiScale };
    juce::String keySource;
    std::atomic<float> keyDelayMs{ 0.0f };

    keybus::RegionFn keyBus;
    KeyInput keyInput;
    ProgrammeChain chain;
    DelayRing programmeDelay, bypassDelay;

    // Host blocks are cut into chunks of at most this many samples: the key bus reader's lag is
    // one chunk plus the key delay, which the reader holds to what the ring has room for.
    static constexpr int kMaxChunk = keybus::kMaxWriteFrames;
    int maxChunk = 512;
    int keyBusDelay = 512;
    double sampleRate = 0.0;
    std::atomic<bool> keyFromBus{ false };
    int64_t playPos = 0;
    bool playPosValid = false;

    static_assert (std::atomic<float>::is_always_lock_free);
    static_assert (std::atomic<bool>::is_always_lock_free);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QF8526Processor)
};
