#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui
{
/** The unlit body colour of a light of the given colour. */
juce::Colour unlitShade (juce::Colour colour);

/** One LED: unlit body, then (above level 0.01) glow, lit body and highlight. level 0..1+. */
void drawLed (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float level);
} // namespace ui
