/*
 * Paints a light as a stack of rounded rectangles whose opacity follows the level, over an unlit
 * body derived from the same colour.
 */
#include "Led.h"

namespace ui
{
namespace
{
const juce::Colour kUnlitBase{ 0xff201c1a };
constexpr float kUnlitDarker = 2.2f, kUnlitSaturation = 0.6f, kUnlitMix = 0.5f;
constexpr float kBodyCorner = 1.5f, kGlowGrow = 3.0f, kGlowCorner = 4.0f, kHighlightCorner = 1.0f;
constexpr float kGlowAlpha = 0.22f, kHighlightAlpha = 0.35f, kLitThreshold = 0.01f;
} // namespace

juce::Colour unlitShade (juce::Colour colour)
{
    // Mixing half with a fixed dark base leaves only a hint of the light's own hue.
    return colour.darker (kUnlitDarker)
        .withMultipliedSaturation (kUnlitSaturation)
        .interpolatedWith (kUnlitBase, kUnlitMix);
}

void drawLed (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float level)
{
    g.setColour (unlitShade (colour));
    g.fillRoundedRectangle (area, kBodyCorner);
    if (level <= kLitThreshold)
        return;

    // The glow reaches 3 units beyond area on each side. At level 1 its alpha is 0.22 and the body
    // is already opaque, so higher levels strengthen only glow and highlight.
    g.setColour (colour.withAlpha (juce::jmin (1.0f, kGlowAlpha * level)));
    g.fillRoundedRectangle (area.expanded (kGlowGrow), kGlowCorner);
    g.setColour (colour.withAlpha (juce::jmin (1.0f, level)));
    g.fillRoundedRectangle (area, kBodyCorner);
    g.setColour (juce::Colours::white.withAlpha (juce::jmin (1.0f, kHighlightAlpha * level)));
    g.fillRoundedRectangle (area.reduced (0.3f * area.getWidth(), 0.3f * area.getHeight()).translated (0.0f, -0.5f),
                            kHighlightCorner);
}
} // namespace ui
