/*
 * Paints the fixed artwork of the compressor's front panel: background, rack ears, wordmark,
 * captions and divider lines. Everything is placed in canvas coordinates and drawn from back to
 * front, so the filled background has to come first. The only input that varies in the drawing is
 * the editor's logoHover flag, which picks the wordmark's colour.
 */
#include "PluginEditor.h"

#include "Colours.h"
#include "ui/Font.h"
#include "ui/Logo.h"
#include "ui/Texture.h"

namespace
{
constexpr int kTextureSeed = 8526, kTextureLines = 260;
const juce::Colour kEar{ 0xff17181a }, kSlot{ 0xff050505 };

// e is the ear's left side, edge the x of its one-pixel dark line and s the left side of its two
// slots. An s of e + 9 centres an 18-wide slot in the 36-wide ear.
void paintEar (juce::Graphics& g, float e, float edge, float s)
{
    g.setColour (kEar);
    g.fillRect (juce::Rectangle<float> (e, 0.0f, 36.0f, 228.0f));
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x80)));
    g.fillRect (juce::Rectangle<float> (edge, 0.0f, 1.0f, 228.0f));
    for (const float y : { 29.5f, 189.5f })
    {
        g.setColour (kSlot);
        g.fillRoundedRectangle (s, y, 18.0f, 9.0f, 4.5f);
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x0f)));
        g.drawRoundedRectangle (s, y + 0.7f, 18.0f, 9.0f, 4.5f, 0.8f);
    }
}
} // namespace

void QF8526Editor::Panel::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (kCanvasWidth), h = static_cast<float> (kCanvasHeight);
    g.setGradientFill (juce::ColourGradient (col::panelTop, 0.0f, 0.0f, col::panelBot, 0.0f, h, false));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, h));
    ui::paintBrushedTexture (g, w, h, kTextureSeed, kTextureLines);

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x12)));
    g.fillRect (juce::Rectangle<float> (0.0f, 1.0f, w, 1.0f));
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x99)));
    // This line and the ears use literal positions for a canvas 228 high, so they do not follow a
    // change of kCanvasHeight.
    g.fillRect (juce::Rectangle<float> (0.0f, 227.0f, w, 1.0f));
    paintEar (g, 0.0f, 36.0f, 9.0f);
    paintEar (g, 1494.0f, 1494.0f, 1503.0f);

    auto wordmarkFont = ui::font (30.0f, false);
    wordmarkFont.setExtraKerningFactor (0.02f);
    ui::drawWordmark (g, ".8526", wordmarkFont, 50.0f, 44.0f, editor.logoHover ? col::amber : col::text);
    g.setColour (col::amber);
    g.fillRect (juce::Rectangle<float> (51.0f, 62.0f, 22.0f, 2.0f));

    const auto caption = ui::font (ui::kSmallText, true);
    ui::drawLabel (g, "DUAL CHANNEL", col::dim.brighter (0.4f), caption, { 50.0f, 104.0f, 150.0f, 10.0f },
                   juce::Justification::centredLeft);
    ui::drawLabel (g, "COMPRESSOR / LIMITER / GATE", col::dim.brighter (0.4f), caption,
                   { 50.0f, 115.0f, 150.0f, 10.0f }, juce::Justification::centredLeft);

    g.setColour (col::line);
    // The lines at 796 and 880 frame the link and sidechain column. MeterPanel places its key
    // status from the same x of 796, so the two must move together.
    for (const float x : { 190.0f, 796.0f, 880.0f })
        g.fillRect (juce::Rectangle<float> (x, 14.0f, 1.0f, 200.0f));

    const auto centre = ui::font (ui::kSmallText, true);
    ui::drawLabel (g, "STEREO LINK", col::dim.brighter (0.3f), centre, { 796.0f, 44.0f, 88.0f, 10.0f });
    ui::drawLabel (g, "SIDECHAIN", col::dim.brighter (0.3f), centre, { 796.0f, 114.0f, 88.0f, 10.0f });
}
