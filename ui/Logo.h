#pragma once
// The maker's logo and the product wordmarks that carry it, shared by both windows.

#include <juce_graphics/juce_graphics.h>

namespace ui
{
inline constexpr float kLogoWidth = 2536.0f, kLogoHeight = 974.0f;

/** The logo outline, a closed path filling the box (0, 0, 2536, 974). */
const juce::Path& logoOutline();

/** Draws the logo at the glyph height of text laid out in font on the given baseline,
    with its top-left at (x, glyph top), and the text right after it. */
void drawWordmark (juce::Graphics& g, const juce::String& text, juce::Font font, float x, float baseline,
                   juce::Colour colour);
} // namespace ui
