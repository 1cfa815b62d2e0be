/*
 * Builds the Turtle texts that tell an LV2 host what the plug-in is: a short manifest, the full
 * plug-in description and, if the product has presets, a preset file. The control ports are read
 * from the live processor's parameters, while the Ports object built at the start supplies port
 * indices and groups. Small helpers each return one fragment, and describe() joins them. Presets
 * come last, because describing them loads each one into the processor and also appends entries to
 * the manifest.
 */
#include "Description.h"

#include "InlineDisplay.h"
#include "Ports.h"

#include <cmath>

namespace lv2
{
namespace
{
// Each generated text starts with this block, since a Turtle document is parsed on its own and
// knows only the prefixes it declares. A fragment that uses a new prefix needs a line here, or the
// document no longer parses.
constexpr const char* kPrefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                                  "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                                  "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                                  "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                                  "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                                  "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                                  "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                                  "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                  "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                  "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                                  "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                                  "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
                                  "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n";

// Units of our own, for what LV2 has none of; any other name is one of LV2's units.
struct OwnUnit
{
    // Matched exactly, including case, against the unit name that a port hint or a meter gives.
    const char* name;
    // Turtle pasted unescaped as the object of units:unit, so it must be a complete node with its
    // own quotes and brackets.
    const char* description;
};
// The render text is a printf format for the host: a value of 4 shows as "4.0 dBu".
const OwnUnit kOwnUnits[]{
    { "dbu",
      "[ a units:Unit ; rdfs:label \"decibels relative to 0.775 V\" ; units:symbol \"dBu\" ; "
      "units:render \"%.1f dBu\" ]" },
};

// The name must not be null; both callers test for that first. The result is ready to paste: "dbu"
// gives the whole node above, while "db" gives "units:db".
juce::String unitOf (const char* name)
{
    for (const auto& unit : kOwnUnits)
        if (juce::String (unit.name) == name)
            return unit.description;
    // Nothing checks that LV2 has such a unit, so a misspelt name goes into the description as it
    // is.
    return juce::String ("units:") + name;
}

// Writes a Turtle decimal with six places: 0.5 becomes "0.500000". Anything nearer to zero than
// half a millionth is written as zero.
juce::String number (double v)
{
    auto text = juce::String (v, 6);
    // Turtle reads a number without a point as an integer; this keeps each value a decimal
    // whatever the formatting gave.
    if (! text.containsChar ('.'))
        text << ".0";
    return text;
}

juce::String quoted (const juce::String& text)
{
    // Backslashes go first. In the other order the backslash just put before a quote would itself
    // be doubled, and the quote would end the literal early.
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

/** A range whose middle is the geometric mean of its ends is shown on a log scale. */
bool isLogarithmic (const juce::NormalisableRange<float>& range)
{
    // A range that touches zero or goes below it has no log scale. Testing the start is enough, as
    // the end lies above it.
    if (range.start <= 0.0f)
        return false;
    // For 20 to 20000 the geometric mean is about 632. A linear range has its middle at 10010 and
    // fails; one skewed to put 632 at the centre passes.
    const double middle = range.convertFrom0to1 (0.5f), geometric = std::sqrt (range.start * range.end);
    // The tolerance is relative, a thousandth of the mean, so it suits small and large ranges
    // alike and absorbs float rounding in the skew.
    return std::abs (middle - geometric) < 1e-3 * geometric;
}

/** A control port's symbol: its parameter's identifier. */
juce::String symbolOf (const juce::AudioProcessorParameter& p, int index)
{
    // The fallback is built from the position, "param3" for index 3, so it changes when parameters
    // are reordered. Ports and presets both take their symbols from here, which keeps a preset's
    // values tied to the right ports.
    const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&p);
    return withId != nullptr ? withId->paramID : "param" + juce::String (index);
}

// Returns one bracketed node without a separator after it, because the caller joins the nodes with
// commas. The parameter's type decides which range statements and properties are written.
juce::String controlPort (juce::AudioProcessorParameter& p, int index, const Product& product)
{
    const juce::String id = symbolOf (p, index);
    juce::String ttl;
    ttl << "    [\n        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << index << " ;\n        lv2:symbol " << quoted (id) << " ;\n"
        << "        lv2:name " << quoted (p.getName (64)) << " ;\n";
    // Collected along the way and written as one lv2:portProperty statement near the end.
    juce::StringArray properties;
    // JUCE keeps defaults normalised to 0..1, whereas the port carries plain values, so the
    // default is converted to match the minimum and maximum.
    const float plainDefault = toPlain (p, p.getDefaultValue());
    // This test has to come first: a JUCE bool parameter is a ranged parameter too and would
    // otherwise be described as a plain range without the toggle property.
    if (dynamic_cast<juce::AudioParameterBool*> (&p) != nullptr)
    {
        ttl << "        lv2:default " << number (plainDefault) << " ;\n        lv2:minimum 0.0 ;\n"
            << "        lv2:maximum 1.0 ;\n";
        properties.add ("lv2:toggled");
    }
    else if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&p))
    {
        const auto& range = ranged->getNormalisableRange();
        ttl << "        lv2:default " << number (plainDefault) << " ;\n"
            << "        lv2:minimum " << number (range.start) << " ;\n"
            << "        lv2:maximum " << number (range.end) << " ;\n";
        if (isLogarithmic (range))
            properties.add ("pprop:logarithmic");
        // A choice is also a ranged parameter, so its minimum, maximum and default are already
        // written. Its port value is the index of the choice: three choices get the points 0.0,
        // 1.0 and 2.0.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&p))
        {
            properties.add ("lv2:integer");
            properties.add ("lv2:enumeration");
            for (int i = 0; i < choice->choices.size(); ++i)
                ttl << "        lv2:scalePoint [ rdfs:label " << quoted (choice->choices[i]) << " ; rdf:value "
                    << number (i) << " ] ;\n";
        }
    }
    // Hints are looked up by port symbol, so a renamed parameter identifier must be renamed in the
    // product's hints as well.
    const PortHints hints = product.hints (id);
    if (hints.unit != nullptr)
        ttl << "        units:unit " << unitOf (hints.unit) << " ;\n";
    // These positions are normalised, like the default above: the same position gives the label
    // through getText and the port value through toPlain.
    for (const float position : hints.scalePoints)
        ttl << "        lv2:scalePoint [ rdfs:label " << quoted (p.getText (position, 16)) << " ; rdf:value "
            << number (toPlain (p, position)) << " ] ;\n";
    if (! properties.isEmpty())
        ttl << "        lv2:portProperty " << properties.joinIntoString (" , ") << " ;\n";
    // The trim removes any run of these three characters, so whichever statement came last,
    // exactly one semicolon stands before the bracket.
    return ttl.trimCharactersAtEnd (" ;\n") + " ;\n    ]";
}

/** A port group's node: the plug-in's URI and the group's symbol. */
juce::String groupUri (const juce::String& uri, const PortGroup& group) { return "<" + uri + "#" + group.symbol + ">"; }

// Here each optional statement brings its own leading semicolon, so the text before it must end
// without one. The group is a finished node from groupUri and is pasted unquoted.
juce::String audioPort (const AudioPort& port, int index, bool input, const juce::String& group)
{
    juce::String ttl;
    ttl << "    [\n        a lv2:AudioPort , " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
        << "        lv2:index " << index << " ;\n        lv2:symbol " << quoted (port.symbol) << " ;\n"
        << "        lv2:name " << quoted (port.name) << " ;\n        pg:group " << group;
    // The designation is pasted after the prefix, so it has to be a bare term of the port-groups
    // vocabulary.
    if (port.designation.isNotEmpty())
        ttl << " ;\n        lv2:designation pg:" << port.designation;
    // One flag yields both properties: a port marked optional is also announced as a side chain.
    if (port.optional)
        ttl << " ;\n        lv2:portProperty lv2:connectionOptional , lv2:isSideChain";
    return ttl + " ;\n    ]";
}

/** Each group of a direction: the main one, and a side-chain one tied to the main input. */
juce::String portGroups (const juce::String& uri, const std::vector<PortGroup>& groups, const PortGroup* mainInput)
{
    juce::String ttl;
    for (const auto& group : groups)
    {
        ttl << groupUri (uri, group) << "\n    a " << (group.stereo ? "pg:StereoGroup" : "pg:Group") << " , "
            << (group.input ? "pg:InputGroup" : "pg:OutputGroup") << " ;\n"
            << "    lv2:symbol " << quoted (group.symbol) << " ;\n    rdfs:label " << quoted (group.label);
        // The main input group gets neither link, being an input that is no side chain. With no
        // main input at all, both links are left out, as there is nothing to point at.
        if (group.sideChain && mainInput != nullptr)
            ttl << " ;\n    pg:sideChainOf " << groupUri (uri, *mainInput);
        else if (! group.input && mainInput != nullptr)
            ttl << " ;\n    pg:source " << groupUri (uri, *mainInput);
        ttl << " .\n\n";
    }
    return ttl;
}

juce::String notifyPort (int index)
{
    return "    [\n        a lv2:OutputPort , atom:AtomPort ;\n        atom:bufferType atom:Sequence ;\n"
           "        lv2:index "
        + juce::String (index)
        + " ;\n        lv2:symbol \"notify\" ;\n"
          "        lv2:name \"Notify\" ;\n        lv2:portProperty lv2:connectionOptional ;\n    ]";
}

juce::String meterPort (const adapter::Meter& meter, int index)
{
    juce::String ttl;
    ttl << "    [\n        a lv2:OutputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << index << " ;\n        lv2:symbol " << quoted (meter.symbol) << " ;\n"
        << "        lv2:name " << quoted (meter.name) << " ;\n"
        << "        lv2:minimum " << number (meter.minimum) << " ;\n        lv2:maximum " << number (meter.maximum)
        << " ;\n";
    if (meter.unit != nullptr)
        ttl << "        units:unit " << unitOf (meter.unit) << " ;\n";
    // An optional connection lets a host run the plug-in without giving this meter a buffer.
    ttl << "        lv2:portProperty lv2:connectionOptional" << (meter.toggled ? " , lv2:toggled" : "") << " ;\n    ]";
    return ttl;
}

/** A preset's URI: the plug-in's, with the label in lower case and dashes for anything else. */
juce::String presetUri (const juce::String& pluginUri, const juce::String& label)
{
    // "Warm & Wide" becomes "warm---wide". Accented letters turn into dashes too, so two labels
    // need to differ in their ASCII letters or digits, or in length, to get separate URIs.
    juce::String slug;
    for (const auto c : label.toLowerCase())
        slug << (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128 ? juce::String::charToString (c) : "-");
    return pluginUri + "#preset-" + slug;
}

/** Each preset with every control port's value, read from the processor after restoring it. */
juce::String describePresets (juce::AudioProcessor& processor, const Product& product, const Ports& ports,
                              juce::String& manifest)
{
    const juce::String uri = product.uri;
    juce::String ttl = kPrefixes;
    for (const auto& preset : product.presets())
    {
        const auto presetId = presetUri (uri, preset.label);
        // Hosts find presets through the manifest, and seeAlso sends them to the preset file for
        // the rest. The text is appended, so the manifest must already hold its prefixes.
        manifest << "\n<" << presetId << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << uri << "> ;\n"
                 << "    rdfs:seeAlso <" << kPresetFile << "> .\n";
        // Loading the state makes the parameter values read below those of this preset. The
        // processor is not put back afterwards and keeps the last preset's settings.
        processor.setStateInformation (preset.state.getData(), static_cast<int> (preset.state.getSize()));
        juce::StringArray values;
        const auto& parameters = processor.getParameters();
        // Same bound and indexing as the control ports in describe(), so each value names a port
        // that exists there.
        for (int i = 0; i < ports.numControls; ++i)
        {
            const auto& p = *parameters.getUnchecked (i);
            values.add ("        [ lv2:symbol " + quoted (symbolOf (p, i)) + " ; pset:value "
                        + number (toPlain (p, p.getValue())) + " ]");
        }
        // A preset carries its settings twice: as port values, and as the complete saved state in
        // base64 under the key that describe() declares as a property.
        ttl << "<" << presetId << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << uri << "> ;\n"
            << "    rdfs:label " << quoted (preset.label) << " ;\n    rdfs:comment " << quoted (preset.comment)
            << " ;\n"
            << "    lv2:port\n"
            << values.joinIntoString (" ,\n") << " ;\n"
            << "    state:state [\n        <" << stateKey (product) << "> \""
            << juce::Base64::toBase64 (preset.state.getData(), preset.state.getSize()) << "\"^^xsd:base64Binary\n"
            << "    ] .\n\n";
    }
    return ttl;
}
} // namespace

Description describe (juce::AudioProcessor& processor, const Product& product, const juce::String& version)
{
    // Port indices and groups below are taken from this one object, so the numbers written into
    // the description follow a single layout.
    const Ports ports (processor, static_cast<int> (product.meters.size()), product.sideChainInputs);
    const juce::String uri = product.uri, binary = product.binary;
    // Only the last extension is replaced: "a.b.so" gives "a.b.ttl".
    const juce::String ttlFile = binary.upToLastOccurrenceOf (".", false, false) + ".ttl";
    // For "1.4.2" the tokens 1 and 2 give minor version 4 and micro version 2; the leading number
    // is not written. JUCE returns an empty string past the end of the array, so "1.4" gives micro
    // version 0.
    const auto numbers = juce::StringArray::fromTokens (version, ".", "");

    Description d;
    // The manifest holds just enough for discovery, as hosts read it for every installed bundle;
    // seeAlso leads to the full text. The plug-in and its UI name the same binary.
    d.manifest << kPrefixes << "<" << uri << ">\n    a lv2:Plugin ;\n    lv2:binary <" << binary << "> ;\n"
               << "    rdfs:seeAlso <" << ttlFile << "> .\n\n"
               << "<" << uri << "#ui>\n    a ui:X11UI ;\n    ui:binary <" << binary << "> ;\n"
               << "    rdfs:seeAlso <" << ttlFile << "> .\n";

    auto& t = d.plugin;
    // The inline display appears here as an optional feature and as extension data, both under the
    // same condition as their declarations further down; keep the three together.
    t << kPrefixes << "<" << uri << ">\n    a lv2:Plugin , lv2:" << product.pluginClass << " , doap:Project ;\n"
      << "    doap:name " << quoted (product.name != nullptr ? juce::String (product.name) : processor.getName())
      << " ;\n"
      << "    doap:license <https://spdx.org/licenses/GPL-3.0-or-later> ;\n"
      << "    doap:maintainer [\n        foaf:name " << quoted (QF_COMPANY_NAME) << " ;\n"
      << "        foaf:homepage <" << QF_COMPANY_WEBSITE << "> ;\n"
      << "        foaf:mbox <mailto:" << QF_COMPANY_EMAIL << ">\n    ] ;\n"
      << "    lv2:minorVersion " << numbers[1].getIntValue() << " ;\n"
      << "    lv2:microVersion " << numbers[2].getIntValue() << " ;\n"
      << "    lv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options"
      << (product.inlineBars != nullptr ? juce::String (" , <") + kInlineDisplayQueueDraw + ">" : juce::String())
      << " ;\n"
      << "    opts:supportedOption bufsz:nominalBlockLength , bufsz:maxBlockLength ;\n"
      << "    lv2:extensionData state:interface"
      << (product.inlineBars != nullptr ? juce::String (" , <") + kInlineDisplayInterface + ">" : juce::String())
      << " ;\n"
      << "    ui:ui <" << uri << "#ui> ;\n";
    // The first group of a direction counts as the main one, so the order of the groups in Ports
    // matters.
    if (! ports.inputGroups.empty())
        t << "    pg:mainInput " << groupUri (uri, ports.inputGroups.front()) << " ;\n";
    if (! ports.outputGroups.empty())
        t << "    pg:mainOutput " << groupUri (uri, ports.outputGroups.front()) << " ;\n";
    t << "    lv2:port\n";
    // Joined with commas into one lv2:port list. Each node states its own index, and it is that
    // index, not the place in this list, that identifies the port to the host.
    juce::StringArray portTexts;
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < ports.numControls; ++i)
        portTexts.add (controlPort (*parameters.getUnchecked (i), i, product));
    portTexts.add (
        "    [\n        a lv2:OutputPort , lv2:ControlPort ;\n        lv2:index " + juce::String (ports.latencyIndex)
        + " ;\n        lv2:symbol \"latency\" ;\n        lv2:name \"Latency\" ;\n"
          "        lv2:designation lv2:latency ;\n        lv2:minimum 0.0 ;\n        lv2:maximum 192000.0 ;\n"
          "        lv2:portProperty lv2:reportsLatency , lv2:integer ;\n        units:unit units:frame ;\n    ]");
    // A port's group is an index into the groups of its own direction and is used unchecked: group
    // 0 of an input and group 0 of an output are different groups.
    for (size_t i = 0; i < ports.inputs.size(); ++i)
        portTexts.add (audioPort (ports.inputs[i], ports.firstInput() + static_cast<int> (i), true,
                                  groupUri (uri, ports.inputGroups[static_cast<size_t> (ports.inputs[i].group)])));
    for (size_t i = 0; i < ports.outputs.size(); ++i)
        portTexts.add (audioPort (ports.outputs[i], ports.firstOutput() + static_cast<int> (i), false,
                                  groupUri (uri, ports.outputGroups[static_cast<size_t> (ports.outputs[i].group)])));
    portTexts.add (notifyPort (ports.notifyIndex()));
    // Meter i gets index firstMeter() + i, so reordering the product's meters renumbers their
    // ports.
    for (size_t i = 0; i < product.meters.size(); ++i)
        portTexts.add (meterPort (product.meters[i], ports.firstMeter() + static_cast<int> (i)));
    t << portTexts.joinIntoString (" ,\n") << " .\n\n";
    // Points into ports, which lives until the function returns. It is passed for the outputs as
    // well, so that they can name the main input as their source.
    const PortGroup* mainInput = ports.inputGroups.empty() ? nullptr : &ports.inputGroups.front();
    t << portGroups (uri, ports.inputGroups, mainInput) << portGroups (uri, ports.outputGroups, mainInput);

    // Ardour's inline display, which no schema of LV2's own declares.
    if (product.inlineBars != nullptr)
        t << "<" << kInlineDisplayInterface << ">\n    a lv2:ExtensionData .\n\n"
          << "<" << kInlineDisplayQueueDraw << ">\n    a lv2:Feature .\n\n";
    // The property the saved state is stored under, declared so that presets can name it.
    t << "<" << stateKey (product) << ">\n    a rdf:Property ;\n    rdfs:label \"Saved settings\" ;\n"
      << "    rdfs:range atom:Chunk .\n\n";
    // The UI requires instance access, a direct pointer to the running plug-in, so it can only
    // open in the plug-in's own process.
    t << "<" << uri << "#ui>\n    a ui:X11UI ;\n"
      << "    lv2:requiredFeature ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
      << "    lv2:optionalFeature ui:resize , ui:idleInterface ;\n"
      << "    lv2:extensionData ui:idleInterface , ui:resize .\n";
    // Kept after everything else because it overwrites the processor's state and extends the
    // finished manifest. Without presets neither happens.
    if (product.presets != nullptr)
        d.presets = describePresets (processor, product, ports, d.manifest);
    return d;
}
} // namespace lv2
