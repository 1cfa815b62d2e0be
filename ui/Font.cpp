/*
 * Builds the interface font and fits text to a width in two ways: fittedFont shrinks the font,
 * fitWithEllipsis shortens the text. Both measure with the letter spacing that font sets.
 */
#include "Font.h"

#include <cmath>

namespace ui
{
namespace
{
// A family that scripts/setup installs on every machine, so that text never lays out
// differently with whatever sans-serif a machine happens to prefer.
constexpr const char* kTypeface = "DejaVu Sans";
constexpr float kLetterSpacing = 0.06f;
} // namespace

juce::Font font (float size, bool bold)
{
    juce::Font f (kTypeface, size, bold ? juce::Font::bold : juce::Font::plain);
    f.setExtraKerningFactor (kLetterSpacing);
    return f;
}

juce::Font fittedFont (const juce::String& text, float width, float size, float smallest, bool bold)
{
    const float wide = font (size, bold).getStringWidthFloat (text);
    if (wide <= width)
        return font (size, bold);
    // Text width grows in proportion to size, so one division finds the fit, and rounding down to
    // a quarter keeps it within width. At size 12, text 70 wide in a width of 50 gives 8.57, hence
    // 8.5.
    return font (juce::jmax (smallest, std::floor (size * width / wide * 4.0f) / 4.0f), bold);
}

juce::String fitWithEllipsis (const juce::Font& f, const juce::String& text, float width)
{
    if (f.getStringWidthFloat (text) <= width)
        return text;
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    // Tries the longest cut first; trimEnd avoids a space before the ellipsis.
    for (int length = text.length() - 1; length > 0; --length)
    {
        const auto cut = text.substring (0, length).trimEnd() + ellipsis;
        if (f.getStringWidthFloat (cut) <= width)
            return cut;
    }
    return ellipsis;
}

void drawLabel (juce::Graphics& g, const juce::String& text, juce::Colour colour, juce::Font f,
                juce::Rectangle<float> box, juce::Justification justification)
{
    g.setColour (colour);
    g.setFont (f);
    g.drawText (text, box, justification, true);
}
} // namespace ui
