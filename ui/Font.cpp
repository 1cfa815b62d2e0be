#include "Font.h"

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

void drawLabel (juce::Graphics& g, const juce::String& text, juce::Colour colour, juce::Font f,
                juce::Rectangle<float> box, juce::Justification justification)
{
    g.setColour (colour);
    g.setFont (f);
    g.drawText (text, box, justification, true);
}
} // namespace ui
