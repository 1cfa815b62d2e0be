// Each factory preset does to a steady tone what its description promises, measured by the
// compressor itself: a tone at a level typical of the material it is for, and for the keyed
// presets a key on the host's side-chain input in place of the sender the preset names.
#include "compressor/presets/FactoryPresets.h"
#include "compressor/processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
const presets::Preset& preset (const char* name)
{
    for (const auto& p : presets::factory())
        if (juce::String (p.name) == name)
            return p;
    throw std::invalid_argument (name);
}

struct Reading
{
    float grDb, gateGain;
};

/** Two seconds of a 1 kHz tone at a peak level in dBFS through the preset, with a 150 Hz key
    at keyDbfs on the side-chain when given; the meters after the last block. */
Reading play (const presets::Preset& preset, float toneDbfs, std::optional<float> keyDbfs = {})
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 480;
    QF8526Processor p (keybus::none);
    const auto sideChain = keyDbfs ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
    EXPECT_TRUE (
        p.setBusesLayout ({ { juce::AudioChannelSet::stereo(), sideChain }, { juce::AudioChannelSet::stereo() } }));
    const auto state = presets::stateOf (preset);
    p.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    p.setKeySource ({}); // the side-chain input stands in for the named sender
    p.prepareToPlay (kRate, kBlock);

    const float tone = juce::Decibels::decibelsToGain (toneDbfs);
    const float key = keyDbfs ? juce::Decibels::decibelsToGain (*keyDbfs) : 0.0f;
    juce::AudioBuffer<float> block (p.getTotalNumInputChannels(), kBlock);
    juce::MidiBuffer midi;
    long long frame = 0;
    for (int b = 0; b < 2 * static_cast<int> (kRate) / kBlock; ++b)
    {
        for (int i = 0; i < kBlock; ++i, ++frame)
        {
            const double t = static_cast<double> (frame) / kRate;
            for (int c = 0; c < 2; ++c)
                block.setSample (
                    c, i, tone * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t)));
            for (int c = 2; c < block.getNumChannels(); ++c)
                block.setSample (
                    c, i, key * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 150.0 * t)));
        }
        p.processBlock (block, midi);
    }
    const auto meters = p.readMeters();
    return { meters.grDb[0], meters.gateGain[0] };
}

struct Case
{
    const char* preset;
    const char* material;
    float toneDbfs;
    std::optional<float> keyDbfs;
    float minGrDb, maxGrDb;
};

// Levels: full scale is +18 dBu; a tone's RMS is 3 dB under its peak.
const Case kCases[]{
    { "Vocal Leveller", "a vocal at its average, -18 dBFS RMS", -15.0f, {}, 2.5f, 5.5f },
    { "Vocal Peak Catcher", "a vocal at its average", -15.0f, {}, 0.0f, 0.3f },
    { "Vocal Peak Catcher", "a loud syllable peaking at -6 dBFS", -6.0f, {}, 2.0f, 4.5f },
    { "Drum Bus Glue", "a drum bus peaking at -6 dBFS", -6.0f, {}, 4.0f, 8.0f },
    { "Snare Snap", "a snare peaking at -6 dBFS", -6.0f, {}, 6.5f, 10.0f },
    { "Room Mic Crush", "room microphones at -18 dBFS", -18.0f, {}, 12.0f, 17.0f },
    { "Bass Even", "a bass peaking at -12 dBFS", -12.0f, {}, 3.0f, 6.0f },
    { "Peak Limiter", "a mix peaking at full scale", 0.0f, {}, 1.5f, 2.5f },
    { "Peak Limiter", "a mix peaking at -6 dBFS", -6.0f, {}, 0.0f, 0.1f },
    { "Gentle Mastering", "a mix peaking at -8 dBFS", -8.0f, {}, 1.0f, 3.0f },
    { "Tom Gate", "a tom hit at -6 dBFS", -6.0f, {}, 1.0f, 5.0f },
    { "Bass Ducked by Kick", "a bass at -12 dBFS under a kick at -6 dBFS", -12.0f, -6.0f, 4.0f, 8.0f },
    { "Bass Ducked by Kick", "a bass at -12 dBFS between kicks", -12.0f, -100.0f, 0.0f, 0.1f },
    { "Dialogue Ducking", "music at -12 dBFS under a voice at -18 dBFS RMS", -12.0f, -15.0f, 8.0f, 12.0f },
    { "Line Level -10 dBV", "a consumer-level signal at -26 dBFS", -26.0f, {}, 0.3f, 3.0f },
};

TEST (FactoryPresetSound, EachPresetReducesTheGainItsDescriptionPromises)
{
    for (const auto& c : kCases)
    {
        const auto r = play (preset (c.preset), c.toneDbfs, c.keyDbfs);
        EXPECT_GE (r.grDb, c.minGrDb) << c.preset << ", " << c.material;
        EXPECT_LE (r.grDb, c.maxGrDb) << c.preset << ", " << c.material;
    }
}

TEST (FactoryPresetSound, TomGateShutsTheBleedAndOpensForHits)
{
    EXPECT_LT (play (preset ("Tom Gate"), -45.0f).gateGain, 0.1f) << "bleed at -45 dBFS";
    EXPECT_GT (play (preset ("Tom Gate"), -6.0f).gateGain, 0.9f) << "a hit at -6 dBFS";
}
} // namespace
