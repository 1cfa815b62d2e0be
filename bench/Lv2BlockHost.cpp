/*
 * Runs a single LV2 plug-in through lilv on blocks of the caller's audio. The world finds plug-ins
 * by URI; a host then instantiates one, sorts its ports by kind, connects controls and atom
 * buffers once, and activates it. Each run resets the atom headers, connects the caller's audio
 * and processes the block. Control and atom ports hold pointers into the host's own vectors, so
 * these must not be resized after construction. Call run only when loaded() is true.
 */
#include "Lv2BlockHost.h"

#include <cmath>
#include <cstdlib>

namespace bench
{
namespace
{
constexpr size_t kAtomBytes = 8192;

/** A lilv node that frees itself. */
struct Node
{
    LilvNode* node;
    explicit Node (LilvNode* n) : node (n) {}
    ~Node() { lilv_node_free (node); }
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
};
} // namespace

Lv2World::Lv2World (const std::vector<std::string>& bundleDirs) : w (lilv_world_new())
{
    lilv_world_load_all (w);
    for (const auto& dir : bundleDirs)
    {
        // LV2 bundle URIs end in a slash, hence the one added to the directory.
        const Node bundle (lilv_new_file_uri (w, nullptr, (dir + "/").c_str()));
        lilv_world_load_bundle (w, bundle.node);
    }
}

Lv2World::~Lv2World() { lilv_world_free (w); }

const Lv2World& world()
{
    const char* other = std::getenv ("QF_BENCH_LV2_BUNDLE");
    // Built on the first call only, so a later change to the environment variable has no effect.
    static const Lv2World w ({ other != nullptr ? other : QF8526_LV2_BUNDLE });
    return w;
}

const LilvPlugin* Lv2World::plugin (const std::string& uri) const
{
    const Node node (lilv_new_uri (w, uri.c_str()));
    // The node is only the search key and is freed on return; the plug-in found belongs to the
    // world.
    return lilv_plugins_get_by_uri (lilv_world_get_all_plugins (w), node.node);
}

Lv2BlockHost::Lv2BlockHost (const Lv2World& world, const std::string& uri, double rate, int nominalBlock,
                            const std::map<std::string, float>& controls)
    : features (nominalBlock)
{
    const LilvPlugin* plugin = world.plugin (uri);
    // Leaving early keeps instance null, which is what loaded() reports and the destructor checks.
    if (plugin == nullptr)
        return;
    LilvWorld* w = world.world();
    const Node audio (lilv_new_uri (w, LV2_CORE__AudioPort)), control (lilv_new_uri (w, LV2_CORE__ControlPort)),
        input (lilv_new_uri (w, LV2_CORE__InputPort)), atom (lilv_new_uri (w, LV2_ATOM__AtomPort));
    sequenceType = features.urid (LV2_ATOM__Sequence);
    chunkType = features.urid (LV2_ATOM__Chunk);

    instance = lilv_plugin_instantiate (plugin, rate, features.features());
    if (instance == nullptr)
        return;
    const uint32_t ports = lilv_plugin_get_num_ports (plugin);
    std::vector<float> defaults (ports);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
    // Sized for all ports before the loop, because the loop hands out addresses of the elements.
    controlValues.assign (ports, 0.0f);
    atoms.resize (ports);
    for (uint32_t i = 0; i < ports; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool isInput = lilv_port_is_a (plugin, port, input.node);
        if (lilv_port_is_a (plugin, port, audio.node))
            (isInput ? audioIn : audioOut).push_back (i);
        else if (lilv_port_is_a (plugin, port, control.node))
        {
            const auto wanted = controls.find (lilv_node_as_string (lilv_port_get_symbol (plugin, port)));
            // The caller's value wins, then the plug-in's default; lilv gives NaN for a port with
            // no default, which becomes 0.
            controlValues[i] = wanted != controls.end() ? wanted->second
                : std::isnan (defaults[i])              ? 0.0f
                                                        : defaults[i];
            lilv_instance_connect_port (instance, i, &controlValues[i]);
        }
        else if (lilv_port_is_a (plugin, port, atom.node))
        {
            atoms[i].words.assign (kAtomBytes / sizeof (uint64_t), 0);
            atoms[i].output = ! isInput;
            atomPorts.push_back (i);
            lilv_instance_connect_port (instance, i, atoms[i].words.data());
        }
    }
    lilv_instance_activate (instance);
}

Lv2BlockHost::~Lv2BlockHost()
{
    if (instance == nullptr)
        return;
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
}

void Lv2BlockHost::run (const float* const* inputs, float* const* outputs, int n)
{
    // Done before every run, since the plug-in may have overwritten an output's header with what
    // it wrote last time.
    for (const uint32_t i : atomPorts)
    {
        // An empty sequence in; room for a sequence out, as the atom extension asks of a host.
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atoms[i].words.data());
        sequence->atom.type = atoms[i].output ? chunkType : sequenceType;
        // An output announces the space after the atom header, 8192 - 8 = 8184 bytes; an empty
        // input counts just the sequence body, 8 bytes.
        sequence->atom.size =
            atoms[i].output ? static_cast<uint32_t> (kAtomBytes - sizeof (LV2_Atom)) : sizeof (LV2_Atom_Sequence_Body);
        sequence->body.unit = 0;
        sequence->body.pad = 0;
    }
    // An absent side-chain channel hears the programme: input 2 falls back to channel 0, input 3
    // to channel 1.
    for (size_t c = 0; c < audioIn.size(); ++c)
        lilv_instance_connect_port (instance, audioIn[c],
                                    const_cast<float*> (c < 4 && inputs[c] != nullptr ? inputs[c] : inputs[c % 2]));
    for (size_t c = 0; c < audioOut.size(); ++c)
        lilv_instance_connect_port (instance, audioOut[c], outputs[c % 2]);
    lilv_instance_run (instance, static_cast<uint32_t> (n));
}
} // namespace bench
