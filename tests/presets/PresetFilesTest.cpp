// The factory presets as the build wrote them, loaded the way each format's hosts load them: the
// program's state files into the processor, the .vstpreset files into the built VST3 plug-in
// through its component, and the LV2 bundle's presets through lilv into the built LV2 plug-in.
// Each must come out with exactly the table's settings.
#include "compressor/presets/FactoryPresets.h"
#include "compressor/processor/PluginProcessor.h"
#include "support/Lv2Plugin.h"
#include "support/Vst3Host.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/presets/presets.h>

#include <cmath>
#include <set>

namespace
{
using presets::Preset;

/** What a saved state holds: every parameter in its own units, the key source and key delay. */
struct Settings
{
    std::map<juce::String, float> values;
    juce::String keySource;
    // Stays at -1 only when the state could not be read at all; a readable state without the
    // attribute gives 0, the default of getDoubleAttribute.
    float keyDelayMs = -1.0f;
};

// Parses a state saved by either the VST3 component or the LV2 plug-in, since both come back as
// JUCE's binary-wrapped XML. Data that does not parse gives a Settings without values, so
// expectValues then reports the first parameter as missing instead of this function failing.
Settings settingsIn (const void* data, size_t size)
{
    Settings s;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, static_cast<int> (size));
    if (xml == nullptr)
        return s;
    for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        s.values[param->getStringAttribute ("id")] = static_cast<float> (param->getDoubleAttribute ("value"));
    s.keySource = xml->getStringAttribute ("keySource");
    s.keyDelayMs = static_cast<float> (xml->getDoubleAttribute ("keyDelayMs"));
    return s;
}

/** Port and parameter values are written with six decimals; log-scaled knobs round-trip
    through their normalised position. */
void expectValues (const Preset& preset, const std::map<juce::String, float>& values, const char* where)
{
    // Walks the preset's own values, so a parameter that is missing from the state fails while an
    // extra one passes unnoticed. The ASSERT leaves only this helper; the calling test carries on.
    for (const auto& [id, want] : presets::valuesOf (preset))
    {
        const auto found = values.find (id);
        ASSERT_NE (found, values.end()) << where << ": " << preset.name << " has no " << id;
        // The tolerance is absolute up to a magnitude of 1 and relative above it: a wanted 0.1 may
        // be off by 0.00001, a wanted -16 by 0.00016.
        EXPECT_NEAR (found->second, want, 1e-5f * std::max (1.0f, std::abs (want)))
            << where << ": " << preset.name << ", " << id;
    }
}

void expectSettings (const Preset& preset, const Settings& s, const char* where)
{
    expectValues (preset, s.values, where);
    EXPECT_EQ (s.keySource, juce::String (preset.keySource)) << where << ": " << preset.name;
    // Compared exactly, unlike the parameters: the delay has no normalised position to pass
    // through, so it has to come back as the same float.
    EXPECT_EQ (s.keyDelayMs, preset.keyDelayMs) << where << ": " << preset.name;
}

juce::File presetFolder (const char* format) { return juce::File (QF8526_PRESET_DIR).getChildFile (format); }

// A file that cannot be read gives an empty vector, which chunksOf turns down as shorter than a
// header.
std::vector<char> bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    const auto* begin = static_cast<const char*> (data.getData());
    return { begin, begin + data.getSize() };
}

TEST (FactoryPresetFiles, EachFormatHoldsOneFilePerPresetAndNothingElse)
{
    std::set<juce::String> names;
    // The set would silently merge two equal names, and the comparison with the files below could
    // then pass with a preset short.
    for (const auto& preset : presets::factory())
        EXPECT_TRUE (names.insert (preset.name).second) << "two presets are named " << preset.name;
    for (const auto& [format, suffix] :
         { std::pair ("vst3", presets::kVst3Suffix), std::pair ("program", presets::kProgramSuffix) })
    {
        std::set<juce::String> files;
        // Cuts as many characters as the suffix has, without looking at them. A file with a longer
        // or shorter ending keeps a wrong stem and so shows up as a difference between the sets.
        for (const auto& file : presetFolder (format).findChildFiles (juce::File::findFiles, false))
            files.insert (file.getFileName().dropLastCharacters (static_cast<int> (std::strlen (suffix))));
        EXPECT_EQ (files, names) << format;
    }
}

TEST (FactoryPresetFiles, ProgramFilesRestoreTheSettingsAndKeepTheWindowsZoom)
{
    // One processor takes all presets in turn, so a setting that a file fails to write shows up as
    // the previous preset's value wherever the two differ.
    QF8526Processor processor (keybus::none);
    processor.setUiScale (1.5f);
    for (const auto& preset : presets::factory())
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (presetFolder ("program")
                         .getChildFile (juce::String (preset.name) + presets::kProgramSuffix)
                         .loadFileAsData (data));
        processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
        // Builds the same id-to-value map that settingsIn reads from XML, but from the live
        // parameters, which hold normalised positions and need converting to their own units.
        std::map<juce::String, float> values;
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                values[ranged->paramID] = ranged->convertFrom0to1 (ranged->getValue());
        expectSettings (preset, { values, processor.getKeySource(), processor.getKeyDelayMs() }, "program");
        EXPECT_EQ (processor.getUiScale(), 1.5f) << preset.name;
    }
}

// What some presets are, written by hand from what each is for (not from the table that writes the
// files): plain values, both strips where a strip is named; ratio as its knob position (marks 1,
// 1.5, 2, 3, 4, 6, 10, 20:1 and the limiter end at 0, 1/8 … 1); switches 0 or 1.
TEST (FactoryPresetFiles, ProgramFilesHoldWhatEachPresetIsFor)
{
    struct Expected
    {
        const char* preset;
        // Only the parameters that make the preset what it is; those left out are not checked
        // here.
        std::map<juce::String, float> values;
        const char* keySource;
    };
    // Counting the ratio marks from 0 at 1:1, 7/8 is 20:1, 6/8 is 10:1, 3/8 is 3:1 and 2/8 is 2:1.
    // The 8.0f matters: with two integers the division would give 0.
    const Expected table[]{
        { "Room Mic Crush",
          { { "thrA", -16.0f }, { "thrB", -16.0f }, { "ratioA", 7 / 8.0f }, { "ratioB", 7 / 8.0f }, { "atkA", 0.1f },
            { "relA", 60.0f }, { "outA", 10.0f }, { "softA", 0.0f }, { "link", 1.0f }, { "key", 0.0f } },
          "" },
        { "Peak Limiter",
          { { "thrA", 16.0f }, { "ratioA", 1.0f }, { "atkA", 0.1f }, { "softA", 0.0f }, { "link", 1.0f } },
          "" },
        { "Tom Gate",
          { { "thrA", 6.0f }, { "ratioA", 2 / 8.0f }, { "atkA", 5.0f }, { "relA", 150.0f }, { "grateA", 100.0f },
            { "link", 0.0f }, { "key", 0.0f } },
          "" },
        { "Dialogue Ducking",
          { { "thrA", -9.0f }, { "ratioA", 6 / 8.0f }, { "rmsA", 1.0f }, { "softA", 1.0f }, { "key", 1.0f } },
          "VOICE" },
        { "Line Level -10 dBV",
          { { "thrA", 2.0f }, { "ratioA", 3 / 8.0f }, { "m10A", 1.0f }, { "m10B", 1.0f }, { "softA", 1.0f } },
          "" },
    };
    QF8526Processor processor (keybus::none);
    for (const auto& want : table)
    {
        SCOPED_TRACE (want.preset);
        juce::MemoryBlock data;
        ASSERT_TRUE (presetFolder ("program")
                         .getChildFile (juce::String (want.preset) + presets::kProgramSuffix)
                         .loadFileAsData (data));
        processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
        for (const auto& [id, value] : want.values)
        {
            auto* parameter = processor.getParameterTree().getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            // Looser than expectValues, as these are round numbers written by hand: a release of
            // 150 may be off by 0.15, a threshold of -16 by 0.016.
            EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), value, 1e-3f * std::max (1.0f, std::abs (value)))
                << id;
        }
        EXPECT_EQ (processor.getKeySource(), juce::String (want.keySource));
    }
}

/** The chunks of a .vstpreset file by their four-letter names; empty when the file is malformed. */
std::map<std::string, std::vector<char>> chunksOf (const std::vector<char>& file, std::string& classId)
{
    // The header is a four-byte tag, four bytes skipped here, 32 characters of class identifier
    // from byte 8 and the list's offset from byte 40, which makes 48. A list entry is a four-byte
    // name, an eight-byte offset and an eight-byte size, which makes 20.
    constexpr size_t kHeader = 48, kEntry = 20;
    std::map<std::string, std::vector<char>> chunks;
    if (file.size() < kHeader || std::string (file.data(), 4) != "VST3")
        return chunks;
    // Set before the list is checked, so a file with a good header but a bad list still yields its
    // class identifier along with an empty map.
    classId.assign (file.data() + 8, 32);
    int64_t listAt = 0;
    std::memcpy (&listAt, file.data() + 40, 8);
    // The sign is tested before the cast, which would turn a negative offset into a huge one. The
    // 8 bytes are the list's tag and its entry count, both read from here.
    if (listAt < 0 || static_cast<size_t> (listAt) + 8 > file.size() || std::string (file.data() + listAt, 4) != "List")
        return chunks;
    int32_t count = 0;
    std::memcpy (&count, file.data() + listAt + 4, 4);
    for (int32_t i = 0; i < count; ++i)
    {
        // Entries follow the tag and count without gaps: for a list at 1000 the first is at 1008
        // and the second at 1028.
        const size_t entry = static_cast<size_t> (listAt) + 8 + static_cast<size_t> (i) * kEntry;
        // Returns an empty map rather than the chunks gathered so far, so a truncated file is
        // never taken for a shorter valid one.
        if (entry + kEntry > file.size())
            return {};
        int64_t offset = 0, size = 0;
        std::memcpy (&offset, file.data() + entry + 4, 8);
        std::memcpy (&size, file.data() + entry + 12, 8);
        if (offset < 0 || size < 0 || static_cast<size_t> (offset + size) > file.size())
            return {};
        chunks[std::string (file.data() + entry, 4)].assign (file.data() + offset, file.data() + offset + size);
    }
    return chunks;
}

/** The audio component's class identifier as preset files spell it: its 16 bytes in hex. */
std::string componentClassOf (Steinberg::IPluginFactory& factory)
{
    for (Steinberg::int32 i = 0; i < factory.countClasses(); ++i)
    {
        Steinberg::PClassInfo info{};
        // A VST3 factory also lists other classes, such as the edit controller; the category picks
        // out the audio component.
        if (factory.getClassInfo (i, &info) == Steinberg::kResultOk
            && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            char hex[33]{};
            // Each call writes two digits and a terminator that the next call overwrites; the last
            // one lands in the 33rd byte. Without the unsigned cast a byte such as 0xAB could be
            // sign-extended to FFFFFFAB, and the digits kept would be FF.
            for (int b = 0; b < 16; ++b)
                std::snprintf (hex + 2 * b, 3, "%02X", static_cast<unsigned char> (info.cid[b]));
            return hex;
        }
    }
    return {};
}

TEST (FactoryPresetFiles, Vst3FilesNameTheComponentAndLoadIntoIt)
{
    testsupport::Vst3Plugin plugin (QF8526_VST3_BINARY);
    ASSERT_TRUE (plugin.loaded());
    const auto componentClass = componentClassOf (plugin.getFactory());
    // An empty identifier means no audio component was found; stopping here keeps it from matching
    // the empty one of a malformed file.
    ASSERT_EQ (componentClass.size(), 32u);
    for (const auto& preset : presets::factory())
    {
        std::string classId;
        const auto chunks = chunksOf (
            bytesOf (presetFolder ("vst3").getChildFile (juce::String (preset.name) + presets::kVst3Suffix)), classId);
        EXPECT_EQ (classId, componentClass) << preset.name;
        // Has to be fatal, because chunks.at further down would throw without this chunk.
        ASSERT_EQ (chunks.count ("Comp"), 1u) << preset.name;
        const auto info = chunks.count ("Info") != 0
            ? juce::String (chunks.at ("Info").data(), chunks.at ("Info").size())
            : juce::String();
        EXPECT_TRUE (info.contains ("id=\"Name\" value=\"" + juce::String (preset.name) + "\"")) << info;

        ASSERT_EQ (plugin.restore (chunks.at ("Comp")), Steinberg::kResultOk) << preset.name;
        // The settings are read back from the plug-in, not from the file, so this shows what the
        // component really took on.
        const auto saved = plugin.state();
        expectSettings (preset, settingsIn (saved.data(), saved.size()), "VST3");
    }
}

/** lilv's view of the built bundle, with the host's URID map so that restored states reach the
    plug-in under the URIDs it knows. */
class LilvBundle
{
public:
    explicit LilvBundle (const char* binary) : world (lilv_world_new())
    {
        // lilv expects a bundle's URI to end in a slash, which getFullPathName leaves off.
        const auto folder = juce::File (binary).getParentDirectory().getFullPathName() + "/";
        LilvNode* bundle = lilv_new_file_uri (world, nullptr, folder.toRawUTF8());
        // Loads this one bundle rather than everything installed, so another copy on the machine
        // cannot be picked up instead.
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        LilvNode* uri = lilv_new_uri (world, QF8526_LV2_URI);
        // The plug-in belongs to the world and is not freed separately; it is null when the bundle
        // does not describe this URI.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }
    ~LilvBundle() { lilv_world_free (world); }
    // A copy would hold the same world, and both destructors would free it.
    LilvBundle (const LilvBundle&) = delete;
    LilvBundle& operator= (const LilvBundle&) = delete;

    /** The bundle's presets by label, as a host lists them. */
    std::map<juce::String, juce::String> presetsByLabel()
    {
        std::map<juce::String, juce::String> found;
        if (plugin == nullptr)
            return found;
        LilvNode* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);
        LilvNode* label = lilv_new_uri (world, LILV_NS_RDFS "label");
        LilvNodes* related = lilv_plugin_get_related (plugin, presetClass);
        LILV_FOREACH (nodes, i, related)
        {
            const LilvNode* preset = lilv_nodes_get (related, i);
            // Pulls in the data the preset refers to, where its label and state may be kept.
            // restore reads the state from the same world, so presetsByLabel has to run first.
            lilv_world_load_resource (world, preset);
            if (LilvNode* name = lilv_world_get (world, preset, label, nullptr))
            {
                // Presets that share a label overwrite each other and unlabelled ones are skipped,
                // so either case leaves the map smaller than the factory table.
                found[lilv_node_as_string (name)] = lilv_node_as_uri (preset);
                lilv_node_free (name);
            }
        }
        lilv_nodes_free (related);
        lilv_node_free (label);
        lilv_node_free (presetClass);
        return found;
    }

    /** Restores a preset into the running plug-in; returns the port values it set. */
    std::map<juce::String, float> restore (const juce::String& presetUri, testsupport::Lv2Plugin& target)
    {
        std::map<juce::String, float> ports;
        LilvNode* uri = lilv_new_uri (world, presetUri.toRawUTF8());
        LilvState* state = lilv_state_new_from_world (world, &target.host().uridMap(), uri);
        lilv_node_free (uri);
        if (state == nullptr)
            return ports;
        // The plug-in was instantiated by Lv2Plugin, not by lilv, so its descriptor and handle are
        // wrapped in an instance for the call to reach its state interface.
        LilvInstance instance{ &target.descriptor(), target.handle(), nullptr };
        // lilv hands the port values to the callback and the other properties to the plug-in's own
        // restore. The callback is a plain C function pointer, so the lambda captures nothing and
        // gets the map through the user-data argument.
        lilv_state_restore (
            state, &instance,
            [] (const char* symbol, void* into, const void* value, uint32_t size, uint32_t)
            {
                if (size == sizeof (float))
                    (*static_cast<std::map<juce::String, float>*> (into))[symbol] = *static_cast<const float*> (value);
            },
            &ports, 0, nullptr);
        lilv_state_free (state);
        return ports;
    }

private:
    LilvWorld* world;
    const LilvPlugin* plugin = nullptr;
};

TEST (FactoryPresetFiles, Lv2PresetsLoadThroughLilvIntoThePlugin)
{
    LilvBundle bundle (QF8526_LV2_BINARY);
    const auto listed = bundle.presetsByLabel();
    ASSERT_EQ (listed.size(), presets::factory().size());
    testsupport::Lv2Plugin plugin (QF8526_LV2_BINARY);
    ASSERT_NE (plugin.handle(), nullptr);
    for (const auto& preset : presets::factory())
    {
        ASSERT_EQ (listed.count (preset.name), 1u) << preset.name;
        // The port values are only collected in the map, not written to the plug-in's ports. The
        // check of the saved state below therefore shows what the plug-in restored by itself.
        expectValues (preset, bundle.restore (listed.at (preset.name), plugin), "LV2 ports");
        testsupport::StateStore saved;
        ASSERT_EQ (plugin.save (saved), LV2_STATE_SUCCESS);
        // Makes sure the first property, taken below, is the whole state; the store is new for
        // each preset, so nothing adds up.
        ASSERT_EQ (saved.properties.size(), 1u);
        const auto& blob = saved.properties.begin()->second.bytes;
        expectSettings (preset, settingsIn (blob.data(), blob.size()), "LV2 state");
    }
}
} // namespace
