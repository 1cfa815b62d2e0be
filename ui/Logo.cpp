/*
 * Builds the logo outline in its own large units and scales it to match the visible height of a
 * text, so logo and text read as one wordmark.
 */
#include "Logo.h"

namespace ui
{
namespace
{
constexpr float kGapAfterLogo = 2.0f;

juce::Path makeLogo()
{
    // A folded tag: a rounded outer band with a quarter-fold cut from its right end.
    juce::Path p;
    p.addRoundedRectangle (0.0f, 0.0f, kLogoWidth, kLogoHeight, kLogoHeight / 2.0f);
    juce::Path cut;
    cut.addRoundedRectangle (170.0f, 170.0f, 1500.0f, kLogoHeight - 340.0f, (kLogoHeight - 340.0f) / 2.0f);
    cut.addEllipse (1860.0f, 170.0f, 634.0f - 170.0f, kLogoHeight - 340.0f);
    p.addPath (cut);
    // Even-odd filling turns the inner shapes into holes. They do not overlap, as one ends at 1670
    // and the other starts at 1860.
    p.setUsingNonZeroWinding (false);
    return p;
}
} // namespace

const juce::Path& logoOutline()
{
    // Built on the first call and shared afterwards.
    static const juce::Path logo = makeLogo();
    return logo;
}

void drawWordmark (juce::Graphics& g, const juce::String& text, juce::Font font, float x, float baseline,
                   juce::Colour colour)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, baseline);
    juce::Path outlines;
    glyphs.createPath (outlines);
    const auto bounds = outlines.getBounds();
    const float h = bounds.getHeight();

    g.setColour (colour);
    juce::Path logo (logoOutline());
    // Scaling comes before the move, so x and the glyph top stay in drawing units. Glyphs 9.74
    // high give a logo 25.36 wide.
    logo.applyTransform (juce::AffineTransform::scale (h / kLogoHeight).translated (x, bounds.getY()));
    g.fillPath (logo);

    juce::GlyphArrangement placed;
    placed.addLineOfText (font, text, x + kLogoWidth * h / kLogoHeight + kGapAfterLogo, baseline);
    placed.draw (g);
}
} // namespace ui
