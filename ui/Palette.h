#pragma once
// The kit palette, shared by both products' windows.

#include <juce_graphics/juce_graphics.h>

namespace ui::pal
{
inline const juce::Colour text{ 0xffdcd8cf };  // primary text, warm off-white
inline const juce::Colour dim{ 0xff74716b };   // secondary text, inactive marks
inline const juce::Colour line{ 0xff3a3c40 };  // separators, outlines
inline const juce::Colour lav{ 0xffcbb8ff };   // accent: selection, active values, borders
inline const juce::Colour mint{ 0xff9ff3d0 };  // activity, signal present
inline const juce::Colour field{ 0xff0d0e0f }; // the send window's name field
} // namespace ui::pal
