/*
 * Writes a preset file in one pass: a 48-byte header, the component's state, the XML meta
 * information, then the list that locates both chunks. The sizes of state and meta are worked out
 * first, because the header already holds the offset of the list at the end.
 */
#include "PresetFile.h"

#include "ClassIds.h"

namespace vst3
{
namespace
{
// 4 + 4 + 32 + 8 bytes. The writes at the start of presetFile must add up to this, as every offset
// counts from it.
constexpr int kHeaderBytes = 48; // "VST3", version, class identifier, offset of the chunk list
constexpr int kFormatVersion = 1;

juce::String attribute (const char* id, const juce::String& value)
{
    // XmlElement escapes the value, so a preset name with a quote or an ampersand keeps the XML
    // well formed.
    juce::XmlElement attr ("Attr");
    attr.setAttribute ("id", id);
    attr.setAttribute ("value", value);
    attr.setAttribute ("type", "string");
    attr.setAttribute ("flags", "writeProtected");
    return attr.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}
} // namespace

juce::String componentClassId (const char* makerCode, const char* pluginCode)
{
    Steinberg::TUID id{};
    classId (id, kComponentWord, makerCode, pluginCode);
    // Group size 0 puts no spaces between bytes, so the 16 bytes give exactly 32 digits.
    return juce::String::toHexString (id, sizeof (id), 0).toUpperCase();
}

juce::MemoryBlock presetFile (const juce::String& classId, const juce::MemoryBlock& componentState,
                              const PresetInfo& info)
{
    const juce::String meta = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MetaInfo>\n"
        + attribute ("MediaType", "VstPreset") + "\n" + attribute ("PlugInName", info.pluginName) + "\n"
        + attribute ("PlugInCategory", info.category) + "\n" + attribute ("Name", info.presetName) + "\n</MetaInfo>\n";
    const auto compSize = static_cast<juce::int64> (componentState.getSize());
    // Counted in UTF-8 bytes, not characters: a name with accents takes more bytes than it has
    // letters.
    const auto infoSize = static_cast<juce::int64> (meta.getNumBytesAsUTF8());

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (kFormatVersion);
    // Padded or cut to exactly 32 characters, so the header keeps its length whatever classId
    // holds.
    out.write (classId.paddedRight ('0', 32).substring (0, 32).toRawUTF8(), 32);
    // Where "List" begins: with a state of 100 bytes and a meta part of 300, at 48 + 100 + 300 =
    // 448.
    out.writeInt64 (kHeaderBytes + compSize + infoSize);
    out.write (componentState.getData(), componentState.getSize());
    out.write (meta.toRawUTF8(), static_cast<size_t> (infoSize));
    out.write ("List", 4);
    // Two entries follow, each an identifier, an offset from the start of the file and a size.
    out.writeInt (2);
    out.write ("Comp", 4);
    out.writeInt64 (kHeaderBytes);
    out.writeInt64 (compSize);
    out.write ("Info", 4);
    out.writeInt64 (kHeaderBytes + compSize);
    out.writeInt64 (infoSize);
    return out.getMemoryBlock();
}
} // namespace vst3
