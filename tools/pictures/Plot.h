#pragma once
// A line chart drawn in the windows' palette: axes with a labelled grid, a title, lines with a
// legend and shaded spans of the horizontal axis.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace pictures
{
struct Axis
{
    juce::String label;
    float from, to, step; // the range and the spacing of grid lines and numbers
};

struct Line
{
    juce::String name;
    std::vector<juce::Point<float>> points; // in axis units
    juce::Colour colour;
};

/** A span of the horizontal axis shaded and named, such as the time a tone plays. */
struct Span
{
    juce::String name;
    float from, to;
};

class Plot
{
public:
    Plot (juce::Rectangle<float> area, juce::String title, Axis x, Axis y);

    /** legendAt: the chart's corner the legend sits in. */
    void draw (juce::Graphics& g, const std::vector<Line>& lines, const std::vector<Span>& spans = {},
               juce::Justification legendAt = juce::Justification::topLeft) const;

private:
    juce::Point<float> toPixels (juce::Point<float> p) const;
    void drawGrid (juce::Graphics& g) const;
    void drawLegend (juce::Graphics& g, const std::vector<Line>& lines, juce::Justification at) const;

    juce::Rectangle<float> area, chart;
    juce::String title;
    Axis x, y;
};

/** An image of the given size filled with the windows' background. */
juce::Image canvas (int width, int height);
} // namespace pictures
