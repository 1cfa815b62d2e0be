#pragma once
// One plug-in instance as an LV2 host runs it: the processor, its ports and its state.

#include "InlineDisplay.h"
#include "Ports.h"
#include "Product.h"

#include "adapter/HostValues.h"
#include "adapter/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <memory>
#include <vector>

namespace lv2
{
class Instance : private juce::AudioProcessorListener
{
public:
    /** Host blocks are processed in pieces of the block length prepared for (at most the
        border's longest host block); a host that announces no length gets kUnannouncedBlock. */
    static constexpr int kUnannouncedBlock = 1024;

    /** map may be missing (a host with no features at all): the state is then not offered; so
        may queueDraw (the mixer strip's picture is then drawn only when the host asks). */
    Instance (double sampleRate, const LV2_URID_Map* map, int blockSize, const InlineQueueDraw* queueDraw = nullptr);
    ~Instance() override;

    void connect (uint32_t port, void* data);
    void activate();
    void deactivate();
    void run (uint32_t samples);

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    juce::AudioProcessor& getProcessor() { return *processor; }
    const Ports& getPorts() const { return ports; }

    /** Tells the listeners of the parameters the control ports have set since (the value tree,
        the window's controls). Any thread but the audio thread. */
    void tellPortValues();
    /** Whether parameters are being told the values their ports set: no edit of the user's. */
    bool tellingPorts() const noexcept { return tellingPortValues.load() > 0; }

    /** Silence on every connected output, for samples frames. */
    void silenceOutputs (uint32_t samples) noexcept;

    /** The mixer strip's picture of the meters now, at most width by maxHeight. Host's thread;
        allocates and locks nothing. */
    InlineSurface* renderInline (uint32_t width, uint32_t maxHeight) noexcept;

    /** The block length to prepare for: the host's nominal length, else its largest, else ours. */
    static int blockSizeFrom (const LV2_Feature* const* features, const LV2_URID_Map* map);

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void applyControls();
    void writeNotify();
    void process (int offset, int samples);
    /** Asks the host to draw the strip's picture again when its bars have moved. Audio thread. */
    void queueInlineDraw() noexcept;

    juce::ScopedJuceInitialiser_GUI framework;
    juce::SharedResourcePointer<adapter::MessageThread> messages;
    std::unique_ptr<juce::AudioProcessor> processor;
    Ports ports;
    const double rate;
    const int blockSize;
    struct StateUrids
    {
        LV2_URID key = 0, chunkType = 0;
        LV2_URID earlierKey = 0, stringType = 0;             // how the framework's own LV2 wrapper saved it
        LV2_URID sequence = 0, object = 0, stateChanged = 0; // the notify port's event
    };
    static StateUrids stateUrids (const LV2_URID_Map* map);
    const StateUrids urids;

    adapter::HostValues fromPorts;
    std::atomic<int> tellingPortValues{ 0 };
    std::vector<const float*> controls;
    std::vector<float> applied; // the control values last passed to the parameters
    float* latency = nullptr;
    LV2_Atom_Sequence* notify = nullptr;
    std::atomic<bool> stateChanged{ false }; // set by the window's thread, told on the next run
    std::vector<const float*> inputs;
    std::vector<float*> outputs;
    std::vector<float*> meters;    // the product's meter ports, written after each run
    juce::AudioBuffer<float> work; // inputs copied in, processed in place, copied out
    bool active = false;
    bool restoredState = false; // the host restored a state (a host that keeps none never does)

    const InlineQueueDraw* const queueDraw;
    float queuedBars[InlineBars::kMaxBars] = {}; // what the host was last asked to draw
    InlineBars inlinePicture{ product().inlineBars != nullptr };
};
} // namespace lv2
