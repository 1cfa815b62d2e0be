#pragma once
// A plain LV2 host for the tests: a built plug-in library driven through the C interfaces
// alone, its ports read from the bundle's own description.

#include "support/Lv2HostFeatures.h"

#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport
{
/** Saved properties, as a host keeps them in a session. */
struct StateStore
{
    struct Property
    {
        std::vector<char> bytes;
        uint32_t type;
    };
    std::map<uint32_t, Property> properties;

    static LV2_State_Status store (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type,
                                   uint32_t flags);
    static const void* retrieve (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags);
};

/** A port as the bundle's description declares it. */
struct Lv2Port
{
    int index = -1;
    std::string symbol;
    bool control = false, input = false, atom = false;
    float defaultValue = 0.0f, minimum = 0.0f, maximum = 0.0f;
};

class Lv2Plugin
{
public:
    /** Loads the library, instantiates at rate (nominalBlock announced when above 0), connects
        every control input at its default, the latency output and every audio port, and
        activates unless told not to. The handle is null when the plug-in refused to instantiate. */
    explicit Lv2Plugin (const char* binary, double rate = 48000.0, int nominalBlock = 0, bool activate = true);
    ~Lv2Plugin();
    Lv2Plugin (const Lv2Plugin&) = delete;
    Lv2Plugin& operator= (const Lv2Plugin&) = delete;

    /** The ports of the bundle next to binary, in index order. */
    static std::vector<Lv2Port> describe (const char* binary);

    LV2_Handle handle() const { return instance; }
    const LV2_Descriptor& descriptor() const { return *entry; }
    /** The library's window descriptor, or null. */
    const LV2UI_Descriptor* windowDescriptor() const;
    const std::vector<Lv2Port>& ports() const { return portList; }
    testsupport::Lv2HostFeatures& host() { return features; }

    /** Activates an instance made without activating, once its controls are set as a host sets
        them first. */
    void activate()
    {
        entry->activate (instance);
        active = true;
    }

    /** The value a control input port reads from. */
    float& control (int index) { return values.at (static_cast<size_t> (index)); }
    float& control (const std::string& symbol);
    float latency() const { return latencyValue; }
    /** How many state:StateChanged events the notify port has carried over all runs so far. */
    int stateChangedNotices() const { return notices; }

    /** Runs n frames: the first two audio inputs carry `signal` (a 0.5 sine unless set), the
        others silence. */
    void run (uint32_t n);
    std::function<float (long long frame)> signal;
    /** Audio output o (0, 1 …) after the last run. */
    const std::vector<float>& output (int o) const
    {
        return audio.at (static_cast<size_t> (outputPorts.at (static_cast<size_t> (o))));
    }

    const LV2_State_Interface& state() const;
    LV2_State_Status save (StateStore& into);
    LV2_State_Status restore (StateStore& from);
    /** Restores a saved blob under the plug-in's state key, or as the base64 text earlier
        sessions stored. */
    LV2_State_Status restoreBlob (const juce::MemoryBlock& blob, bool earlierForm = false);

private:
    void* library = nullptr;
    const LV2_Descriptor* entry = nullptr;
    LV2_Handle instance = nullptr;
    testsupport::Lv2HostFeatures features;
    std::vector<Lv2Port> portList;
    std::vector<float> values;                // per port index: the control values
    std::vector<std::vector<float>> audio;    // per port index: the audio buffers
    std::vector<int> inputPorts, outputPorts; // audio port indexes
    float latencyValue = -1.0f;
    std::vector<uint64_t> notifyBuffer = std::vector<uint64_t> (32); // 8-byte aligned, as atoms must be
    // Mapped once, as a host does: a run then allocates nothing of the host's own.
    struct
    {
        uint32_t chunk, sequence, object, stateChanged;
    } urids{ features.urid (LV2_ATOM__Chunk), features.urid (LV2_ATOM__Sequence), features.urid (LV2_ATOM__Object),
             features.urid (LV2_STATE__StateChanged) };
    int notices = 0;
    long long played = 0;
    bool active = false;
};
} // namespace testsupport
