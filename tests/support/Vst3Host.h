#pragma once
// A plain VST3 host for the tests: a built plug-in library driven through the SDK's interfaces
// alone, as a host without the framework drives it.

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The interfaces have no virtual destructors: COM objects end through release(), never
// through delete on an interface pointer.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

/** Objects the test owns: references are not counted. */
#define QF_STACK_OBJECT(Interface)                                                                                     \
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override                   \
    {                                                                                                                  \
        if (Steinberg::FUnknownPrivate::iidEqual (wanted, Steinberg::FUnknown::iid)                                    \
            || Steinberg::FUnknownPrivate::iidEqual (wanted, Interface::iid))                                          \
        {                                                                                                              \
            *obj = this;                                                                                               \
            return Steinberg::kResultOk;                                                                               \
        }                                                                                                              \
        *obj = nullptr;                                                                                                \
        return Steinberg::kNoInterface;                                                                                \
    }                                                                                                                  \
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }                                                       \
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

namespace testsupport
{
/** A stream over bytes the test holds, readable and writable, as hosts hand them over. */
struct MemoryStream final : Steinberg::IBStream
{
    std::vector<char> bytes;
    Steinberg::int64 position = 0;

    MemoryStream() = default;
    explicit MemoryStream (std::vector<char> data) : bytes (std::move (data)) {}

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 count, Steinberg::int32* done) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 count, Steinberg::int32* done) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;
    QF_STACK_OBJECT (Steinberg::IBStream)
};

/** Parameter changes for one process call, in room made beforehand so that neither side
    allocates: the host's (add, one point per parameter at the block's start) or what the
    plug-in reports (its meters: the last value of each parameter since clear()). */
struct ParameterChanges final : Steinberg::Vst::IParameterChanges
{
    static constexpr int kRoom = 64;
    struct Queue final : Steinberg::Vst::IParamValueQueue
    {
        Steinberg::Vst::ParamID id = 0;
        Steinberg::Vst::ParamValue value = 0.0;
        Steinberg::int32 points = 0;

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return points; }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset,
                                                Steinberg::Vst::ParamValue& v) override;
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue v,
                                                Steinberg::int32& index) override
        {
            value = v;
            index = points++;
            return Steinberg::kResultOk;
        }
        QF_STACK_OBJECT (Steinberg::Vst::IParamValueQueue)
    };
    Queue queues[kRoom];
    Steinberg::int32 used = 0;

    void add (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value);
    void clear() { used = 0; }
    /** The queue of id, if there is one. */
    const Queue* find (Steinberg::Vst::ParamID id) const;

    Steinberg::int32 PLUGIN_API getParameterCount() override { return used; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                   Steinberg::int32& index) override;
    QF_STACK_OBJECT (Steinberg::Vst::IParameterChanges)
};

/** The section after the processor's own bytes in a saved component state:
    [int64 0][private value tree][int64 its length][kStateMagicBytes of magic]. */
inline constexpr size_t kStateMagicBytes = 15, kStateLengthBytes = 8;
/** How many bytes of a saved component state are the processor's own. */
size_t processorPart (const std::vector<char>& saved);
/** A saved component state with the processor's own bytes replaced, the section after them kept. */
std::vector<char> withProcessorPart (const std::vector<char>& saved, const void* bytes, size_t size);

/** An instance of the first class of a category from a factory, asked for Interface. */
template <typename Interface> Interface* createFrom (Steinberg::IPluginFactory& factory, const char* category)
{
    for (Steinberg::int32 i = 0; i < factory.countClasses(); ++i)
    {
        Steinberg::PClassInfo info{};
        if (factory.getClassInfo (i, &info) == Steinberg::kResultOk && std::strcmp (info.category, category) == 0)
        {
            void* obj = nullptr;
            if (factory.createInstance (info.cid, Interface::iid, &obj) == Steinberg::kResultOk)
                return static_cast<Interface*> (obj);
        }
    }
    return nullptr;
}

/** One plug-in of a built VST3 library: component and controller made, initialised and
    connected, as a host does before it shows or runs one. */
class Vst3Plugin
{
public:
    /** entryPoint: the factory function to call (the exported one unless a test asks otherwise);
        hostContext: what the host hands both objects' initialize (nothing unless a test asks). */
    explicit Vst3Plugin (const char* binary, const char* entryPoint = "GetPluginFactory",
                         Steinberg::FUnknown* hostContext = nullptr);
    ~Vst3Plugin();
    Vst3Plugin (const Vst3Plugin&) = delete;
    Vst3Plugin& operator= (const Vst3Plugin&) = delete;

    bool loaded() const { return component != nullptr && controller != nullptr && processor != nullptr; }

    Steinberg::IPluginFactory& getFactory() { return *factory; }
    Steinberg::Vst::IComponent& getComponent() { return *component; }
    Steinberg::Vst::IEditController& getController() { return *controller; }
    Steinberg::Vst::IAudioProcessor& getProcessor() { return *processor; }

    /** setupProcessing at rate and maxBlock (32-bit, real time), then active and processing. */
    Steinberg::tresult start (double rate, Steinberg::int32 maxBlock);

    /** Processes n frames: the first input bus carries `signal` (a 0.5 sine unless set), the
        others silence. memoryRunsOut: every allocation inside the plug-in's call throws; reported
        takes what the plug-in reports (its meters). */
    Steinberg::tresult process (Steinberg::int32 n, Steinberg::Vst::IParameterChanges* changes = nullptr,
                                bool memoryRunsOut = false, Steinberg::Vst::IParameterChanges* reported = nullptr);
    std::function<float (long long frame)> signal;
    /** What the output buffers hold when a process call starts (a host hands in its buffers as
        the last call left them); silence unless set. */
    void setStaleOutput (float value) { staleOutput = value; }

    /** Channel c of the first output bus after the last process call. */
    const std::vector<float>& output (int c) const { return outputs.at (0).at (static_cast<size_t> (c)); }
    /** The position of the next frame on the host's timeline. */
    long long frames() const { return played; }

    std::vector<char> state();
    /** setState on the component, then setComponentState on the controller, as hosts restore. */
    Steinberg::tresult restore (const std::vector<char>& bytes);

private:
    void* library = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IConnectionPoint *componentPoint = nullptr, *controllerPoint = nullptr;
    std::vector<std::vector<std::vector<float>>> inputs, outputs; // bus, channel, frame
    float staleOutput = 0.0f;
    long long played = 0;
};
} // namespace testsupport
