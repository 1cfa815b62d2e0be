/*
 * Loads a built LV2 plug-in and drives it through the plain C interface, as a host does. The port
 * list comes from the Turtle file beside the binary, and the constructor uses it to connect
 * control and atom ports once; audio ports are only sorted into inputs and outputs there, and each
 * run connects their buffers afresh. State passes through a StateStore, a map from URID to bytes
 * and type, which the plug-in fills and reads through two static callbacks. Instantiation must
 * have succeeded before a run, save or restore, since these use the instance unchecked.
 */
#include "Lv2Plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>

#include <cmath>
#include <dlfcn.h>

namespace testsupport
{
// The handle is the StateStore that save passed in. A key stored twice keeps the later value, and
// the flags the plug-in gives are dropped.
LV2_State_Status StateStore::store (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type,
                                    uint32_t)
{
    const auto* bytes = static_cast<const char*> (value);
    static_cast<StateStore*> (h)->properties[key] = { { bytes, bytes + size }, type };
    return LV2_STATE_SUCCESS;
}

// The pointer returned leads into the store itself, so it holds only while that property stays
// unchanged. For an unknown key the result is null and size, type and flags are left untouched.
const void* StateStore::retrieve (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    auto& properties = static_cast<StateStore*> (h)->properties;
    const auto found = properties.find (key);
    if (found == properties.end())
        return nullptr;
    *size = found->second.bytes.size();
    *type = found->second.type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return found->second.bytes.data();
}

// Reads the Turtle text line by line rather than parsing it: a line with the port's types starts a
// fresh port, the lines after it fill in its fields, and a line starting with "]" files it. The
// type line must therefore come before the index, because it resets everything gathered so far.
std::vector<Lv2Port> Lv2Plugin::describe (const char* binary)
{
    const auto library = juce::File (binary);
    juce::StringArray lines;
    library.getSiblingFile (library.getFileNameWithoutExtension() + ".ttl").readLines (lines);
    std::vector<Lv2Port> ports;
    Lv2Port port;
    const auto number = [] (const juce::String& line, const char* key)
    { return line.fromFirstOccurrenceOf (key, false, false).getFloatValue(); };
    for (const auto& line : lines)
    {
        if (line.trim().startsWith ("a lv2:") && (line.contains ("lv2:InputPort") || line.contains ("lv2:OutputPort")))
            port = { -1, {}, line.contains ("ControlPort"), line.contains ("InputPort"), line.contains ("AtomPort") };
        else if (line.contains ("lv2:index"))
            port.index = static_cast<int> (number (line, "lv2:index"));
        else if (line.contains ("lv2:symbol"))
            port.symbol =
                line.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false).toStdString();
        else if (line.contains ("lv2:default"))
            port.defaultValue = number (line, "lv2:default");
        else if (line.contains ("lv2:minimum"))
            port.minimum = number (line, "lv2:minimum");
        else if (line.contains ("lv2:maximum"))
            port.maximum = number (line, "lv2:maximum");
        else if (line.trim().startsWith ("]") && port.index >= 0)
        {
            // Ports are filed by index, not by their order in the text: index 3 arriving first
            // grows the list to four entries. Setting the index back to -1 afterwards keeps a
            // later "]" from filing the same port again.
            ports.resize (std::max (ports.size(), static_cast<size_t> (port.index + 1)));
            ports[static_cast<size_t> (port.index)] = port;
            port.index = -1;
        }
    }
    return ports;
}

// Null when the library did not load, exports no such function, or has no window at index 0.
const LV2UI_Descriptor* Lv2Plugin::windowDescriptor() const
{
    auto* descriptorOf = library != nullptr
        ? reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)> (::dlsym (library, "lv2ui_descriptor"))
        : nullptr;
    return descriptorOf != nullptr ? descriptorOf (0) : nullptr;
}

Lv2Plugin::Lv2Plugin (const char* binary, double rate, int nominalBlock, bool activate)
    : features (nominalBlock), portList (describe (binary))
{
    library = ::dlopen (binary, RTLD_NOW | RTLD_LOCAL);
    auto* descriptorOf = library != nullptr
        ? reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)> (::dlsym (library, "lv2_descriptor"))
        : nullptr;
    entry = descriptorOf != nullptr ? descriptorOf (0) : nullptr;
    // A failed load leaves instance unset instead of throwing, so the caller has to check for it.
    if (entry == nullptr)
        return;
    instance = entry->instantiate (entry, rate, "", features.features());
    if (instance == nullptr)
        return;
    // Sized once, before any port is connected: the plug-in keeps pointers to these elements, and
    // a later resize could move them.
    values.assign (portList.size(), 0.0f);
    audio.resize (portList.size());
    for (const auto& port : portList)
    {
        const auto i = static_cast<uint32_t> (port.index);
        if (port.control && port.input)
        {
            values[i] = port.defaultValue;
            entry->connect_port (instance, i, &values[i]);
        }
        else if (port.control) // the latency, and meters into scratch values
            entry->connect_port (instance, i, port.symbol == "latency" ? &latencyValue : &values[i]);
        else if (port.atom)
            entry->connect_port (instance, i, notifyBuffer.data());
        else
            (port.input ? inputPorts : outputPorts).push_back (port.index);
    }
    if (activate)
        entry->activate (instance);
    active = activate;
}

Lv2Plugin::~Lv2Plugin()
{
    if (instance != nullptr)
    {
        // Deactivated only if the constructor activated it, as LV2 pairs the two calls.
        if (active)
            entry->deactivate (instance);
        entry->cleanup (instance);
    }
    // The library stays loaded: the framework inside keeps threads of its own until the process ends.
}

// An unknown symbol throws, so a misspelt name can't pass for a port.
float& Lv2Plugin::control (const std::string& symbol)
{
    for (const auto& port : portList)
        if (port.symbol == symbol)
            return control (port.index);
    throw std::out_of_range (symbol);
}

// Only the first two audio inputs carry the signal; further ones get silence. The frame count runs
// on between calls, so two runs of 64 play frames 0 to 63 and then 64 to 127 without a jump in the
// tone.
void Lv2Plugin::run (uint32_t n)
{
    for (const int index : inputPorts)
    {
        auto& buffer = audio[static_cast<size_t> (index)];
        buffer.assign (n, 0.0f);
        if (index == inputPorts[0] || (inputPorts.size() > 1 && index == inputPorts[1]))
            for (uint32_t i = 0; i < n; ++i)
                buffer[i] = signal != nullptr
                    ? signal (played + i)
                    : 0.5f * static_cast<float> (std::sin (0.05 * static_cast<double> (played + i)));
        // Connected on each run, because assigning a longer block may have moved the buffer.
        entry->connect_port (instance, static_cast<uint32_t> (index), buffer.data());
    }
    for (const int index : outputPorts)
    {
        audio[static_cast<size_t> (index)].assign (n, 0.0f);
        entry->connect_port (instance, static_cast<uint32_t> (index), audio[static_cast<size_t> (index)].data());
    }
    // The header is rewritten before each run, since the plug-in overwrites it: it announces a
    // chunk with the room left after the header, so 16 words would give 16 * 8 - 8 = 120 bytes.
    // Events are read only if the type has become a sequence.
    auto* notify = reinterpret_cast<LV2_Atom_Sequence*> (notifyBuffer.data());
    notify->atom = { static_cast<uint32_t> (notifyBuffer.size() * sizeof (uint64_t) - sizeof (LV2_Atom)), urids.chunk };
    entry->run (instance, n);
    played += n;
    if (notify->atom.type == urids.sequence)
        LV2_ATOM_SEQUENCE_FOREACH (notify, event)
    if (event->body.type == urids.object
        && reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype == urids.stateChanged)
        ++notices;
}

const LV2_State_Interface& Lv2Plugin::state() const
{
    return *static_cast<const LV2_State_Interface*> (entry->extension_data (LV2_STATE__interface));
}

LV2_State_Status Lv2Plugin::save (StateStore& into)
{
    return state().save (instance, StateStore::store, &into, 0, nullptr);
}

LV2_State_Status Lv2Plugin::restore (StateStore& from)
{
    return state().restore (instance, StateStore::retrieve, &from, 0, nullptr);
}
} // namespace testsupport

namespace testsupport
{
// Hands the plug-in a state without a save before it. The earlier form is Base64 text under
// ":StateString", stored with its terminating zero (10 characters make 11 bytes); the other is the
// raw bytes as a chunk under "#state". Keys come from the same URID map the plug-in was given, or
// it would not find them.
LV2_State_Status Lv2Plugin::restoreBlob (const juce::MemoryBlock& blob, bool earlierForm)
{
    StateStore store;
    const std::string uri = entry->URI;
    if (earlierForm)
    {
        const auto text = blob.toBase64Encoding();
        store.properties[features.urid ((uri + ":StateString").c_str())] = {
            { text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8() + 1 }, features.urid (LV2_ATOM__String)
        };
    }
    else
    {
        const auto* bytes = static_cast<const char*> (blob.getData());
        store.properties[features.urid ((uri + "#state").c_str())] = { { bytes, bytes + blob.getSize() },
                                                                       features.urid (LV2_ATOM__Chunk) };
    }
    return restore (store);
}
} // namespace testsupport
