// QF.8526 as LV2 hosts see it beyond its processor: URI, units, the named scale points and the
// factory presets.
#include "lv2/Product.h"

#include "compressor/Meters.h"
#include "compressor/presets/FactoryPresets.h"
#include "compressor/processor/Parameters.h"
#include "compressor/processor/PluginProcessor.h"
#include "keybus/Region.h"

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

/** The mixer strip's picture: each strip's gain reduction, full at 20 dB. */
int reductionBars (const juce::AudioProcessor& p, float* fractions)
{
    constexpr float kFullDb = 20.0f;
    const auto meters = static_cast<const QF8526Processor&> (p).readMeters();
    for (int k = 0; k < 2; ++k)
        fractions[k] = meters.grDb[k] / kFullDb;
    return 2;
}

std::vector<lv2::Preset> factoryPresets()
{
    std::vector<lv2::Preset> all;
    for (const auto& preset : presets::factory())
        all.push_back ({ preset.name, preset.description, presets::stateOf (preset) });
    return all;
}
} // namespace

#ifdef QF_LV2_PLAIN_OF
// The variant for hosts that give a plug-in no side-chain (GStreamer, PipeWire's filter-chain, a
// mono file in ffmpeg): main input and output only, QF.8526's parameters, presets and saved state.
namespace
{
/** A host that keeps no state (PipeWire's filter-chain) can pick no source by name. When such a
    host starts the variant without side-chain inputs with its key switch on and no source chosen,
    it listens for the sender nobody has named yet, what every QF.SEND publishes as. */
void listenForUnnamedSenderWhenKeyed (juce::AudioProcessor& p)
{
    auto& compressor = static_cast<QF8526Processor&> (p);
    const auto* key = compressor.getParameterTree().getParameter (pid::kKey);
    if (key != nullptr && key->getValue() > 0.5f && compressor.getKeySource().isEmpty())
        compressor.setKeySource (keybus::kUnnamedSender);
}
} // namespace

const lv2::Product& lv2::product()
{
    static const Product plain{ QF_LV2_URI,         "QF.8526-plain.so",
                                "CompressorPlugin", "QF8526",
                                hintsFor,           factoryPresets,
                                qf8526Meters(),           false,
                                QF_LV2_PLAIN_OF,    "QF.8526 (no side-chain)",
                                reductionBars,      listenForUnnamedSenderWhenKeyed };
    return plain;
}
#else
const lv2::Product& lv2::product()
{
    static const Product qf8526{ QF_LV2_URI, "QF.8526.so",   "CompressorPlugin", "QF8526",
                                 hintsFor,   factoryPresets, qf8526Meters(),           true,
                                 nullptr,    nullptr,        reductionBars };
    return qf8526;
}
#endif
