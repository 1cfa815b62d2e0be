#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui
{
/** Every text of both windows: the interface typeface at the framework height size, bold or
    plain, letter-spaced by 6 % of the height. */
juce::Font font (float size, bool bold);
} // namespace ui
