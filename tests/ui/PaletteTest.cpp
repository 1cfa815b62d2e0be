/*
 * Pins the look that widgets share: exact ARGB values for shades derived from the palette, the
 * editor's colour names that must equal palette entries, the font's properties, and the pixels
 * ui::drawLed leaves at several levels. A deliberate change to a palette colour means updating the
 * table here too.
 */
#include "WidgetFixture.h"
#include "compressor/editor/Colours.h"
#include "ui/Font.h"
#include "ui/Led.h"

#include <gtest/gtest.h>

using namespace testsupport;

TEST (Palette, DerivedShadesMatchTheTable)
{
    struct Case
    {
        juce::Colour shade;
        juce::uint32 argb;
    };
    const Case cases[]{ { ui::pal::dim.brighter (0.2f), 0xff8b8883 }, { ui::pal::dim.brighter (0.3f), 0xff94918d },
                        { ui::pal::dim.brighter (0.4f), 0xff9b9995 }, { ui::pal::dim.brighter (0.5f), 0xffa2a09c },
                        { ui::pal::dim.darker (0.3f), 0xff595652 },   { col::dim.brighter (0.3f), 0xff94918d } };
    for (const auto& c : cases)
        EXPECT_EQ (c.shade.getARGB(), c.argb) << juce::String::toHexString ((int)c.argb);
    // The names in col do not tell the hue: amber has to equal lav, and green mint.
    EXPECT_EQ (col::amber, ui::pal::lav);
    EXPECT_EQ (col::green, ui::pal::mint);
}

TEST (Palette, FontIsTheInstalledFamilyLetterSpaced)
{
    const auto f = ui::font (9.0f, true);
    EXPECT_EQ (f.getTypefaceName(), "DejaVu Sans");
    EXPECT_TRUE (f.isBold());
    EXPECT_FLOAT_EQ (f.getHeight(), 9.0f);
    // JUCE takes this as a share of the font height, so 0.06 adds 0.54 to each advance at height
    // 9.
    EXPECT_FLOAT_EQ (f.getExtraKerningFactor(), 0.06f);
    EXPECT_FALSE (ui::font (7.0f, false).isBold());
}

TEST (Palette, LedLayersFollowTheLevel)
{
    struct Case
    {
        float level;
        bool glow;
        bool opaqueBody;
    };
    // At 0.5 only the glow is checked, as the body is then neither unlit nor opaque. Level 3 must
    // look lit like 1.
    const Case cases[]{ { 0.0f, false, false },
                        { 0.01f, false, false },
                        { 0.5f, true, false },
                        { 1.0f, true, true },
                        { 3.0f, true, true } };
    const juce::Rectangle<float> area (10.0f, 10.0f, 10.0f, 5.0f);
    // One 30 by 25 cell per case; a sixth case needs a wider strip.
    juce::Image strip (juce::Image::ARGB, 30 * 5, 25, true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        juce::Image image (juce::Image::ARGB, 30, 25, true);
        {
            juce::Graphics g (image);
            // The image starts transparent, which would not compare equal to opaque black in the
            // glow check.
            g.fillAll (juce::Colours::black);
            ui::drawLed (g, area, col::red, c.level);
        }
        const auto glowPixel = image.getPixelAt (8, 12); // inside the glow, outside the body
        EXPECT_EQ (glowPixel != juce::Colours::black, c.glow);
        const auto bodyPixel = image.getPixelAt (15, 13); // body, below the highlight
        if (c.opaqueBody)
        {
            EXPECT_TRUE (near (bodyPixel, col::red));
        }
        else if (! c.glow)
        {
            EXPECT_TRUE (near (bodyPixel, ui::unlitShade (col::red)));
        }
        // Works because c is a reference into the array; a copy would make the subtraction
        // meaningless.
        const int index = static_cast<int> (&c - cases);
        juce::Graphics (strip).drawImageAt (image, 30 * index, 0);
    }
    savePng (strip.rescaled (strip.getWidth() * 4, strip.getHeight() * 4), "leds");
}
