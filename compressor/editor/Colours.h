#pragma once
// The compressor window's own colours (QF.8526 only); five repeat kit values.

#include "ui/Palette.h"

namespace col
{
inline const juce::Colour panelTop{ 0xff1e2023 };
inline const juce::Colour panelBot{ 0xff131416 };
inline const juce::Colour text = ui::pal::text;
inline const juce::Colour dim = ui::pal::dim;
inline const juce::Colour line = ui::pal::line;
inline const juce::Colour red{ 0xffff9fbd };     // gain-reduction lights, gate CLOSED, no key signal
inline const juce::Colour green = ui::pal::mint; // low level lights, gate OPEN, key signal present
inline const juce::Colour yellow{ 0xffffe7a0 };  // level lights 0 to +2 dB
inline const juce::Colour peach{ 0xffffb8a0 };   // level lights +3 to +6 dB
inline const juce::Colour amber = ui::pal::lav;  // knob value text, switch lamps, hovered wordmark
} // namespace col
