#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui
{
/** The brushed texture of both faceplates: faint white lines from a generator reseeded at every
    paint, so a partial repaint matches its surroundings and two paints give the same pixels. */
void paintBrushedTexture (juce::Graphics& g, float width, float height, int seed, int lines);
} // namespace ui
