// QF.8526 as LV2 hosts see it beyond its processor: URI, units, the named scale points and the
// factory presets.
#include "lv2/Product.h"

#include "compressor/presets/FactoryPresets.h"

namespace
{
constexpr int kRatioMarks = 8; // 1:1 … ∞:1 at eighths of the knob, as the window marks them

lv2::PortHints hintsFor (const juce::String& id)
{
    const bool perStrip = id.endsWithChar ('A') || id.endsWithChar ('B');
    const juce::String stem = perStrip ? id.dropLastCharacters (1) : id;
    if (stem == "thr")
        return { "dbu", {} }; // thresholds are levels on the dBu scale, not gains
    if (stem == "out")
        return { "db", {} };
    if (stem == "atk" || stem == "rel" || stem == "grate")
        return { "ms", {} };
    if (stem == "ratio")
    {
        lv2::PortHints hints;
        for (int i = 0; i <= kRatioMarks; ++i)
            hints.scalePoints.push_back (static_cast<float> (i) / kRatioMarks);
        return hints;
    }
    if (stem == "gthr")
        return { nullptr, { 0.0f } }; // "OFF"
    return {};
}

std::vector<lv2::Preset> factoryPresets()
{
    std::vector<lv2::Preset> all;
    for (const auto& preset : presets::factory())
        all.push_back ({ preset.name, preset.description, presets::stateOf (preset) });
    return all;
}
} // namespace

const lv2::Product& lv2::product()
{
    static const Product qf8526{ QF_LV2_URI, "QF.8526.so", "CompressorPlugin", "QF8526", hintsFor, factoryPresets };
    return qf8526;
}
