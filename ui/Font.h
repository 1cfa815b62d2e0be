#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui
{
/** The smallest text of the compressor window, in canvas units: 7 px on screen at its default
    zoom of 0.85. */
constexpr float kSmallText = 8.25f;

/** Every text of both windows: the interface typeface at the framework height size, bold or
    plain, letter-spaced by 6 % of the height. */
juce::Font font (float size, bool bold);

/** The interface font at the largest size from size down to smallest (in quarter steps) at
    which text fits in width; smallest when even that is too wide. */
juce::Font fittedFont (const juce::String& text, float width, float size, float smallest, bool bold);

/** The text as it fits in width: whole, or cut with an ellipsis. */
juce::String fitWithEllipsis (const juce::Font& f, const juce::String& text, float width);

/** Draws one line of text in a box, cut with an ellipsis when it does not fit. */
void drawLabel (juce::Graphics& g, const juce::String& text, juce::Colour colour, juce::Font f,
                juce::Rectangle<float> box, juce::Justification justification = juce::Justification::centred);
} // namespace ui
