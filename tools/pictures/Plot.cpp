/*
 * Draws a complete line chart from values given in axis units. The constructor fixes the chart
 * rectangle once by taking the margins off the box, and toPixels maps values onto that rectangle
 * for the grid, the spans and the lines alike, so they stay aligned. draw paints from back to
 * front: the grid with its labels, the shaded spans, the lines clipped to the chart, and the
 * legend on top. canvas makes the filled image on which a caller can place one or more plots.
 */
#include "Plot.h"

#include "ui/Font.h"
#include "ui/Palette.h"

#include <cmath>

namespace pictures
{
namespace
{
const juce::Colour kBackground{ 0xff17181a };
const juce::Colour kChart{ 0xff0f1011 };
const juce::Colour kSpan{ 0xff22242a };

// Room around the chart for the title, the numbers and the axis labels.
constexpr float kTitleHeight = 34.0f, kLeftMargin = 64.0f, kBottomMargin = 52.0f, kRightMargin = 16.0f;
constexpr float kTitleSize = 17.0f, kLabelSize = 14.0f, kNumberSize = 12.5f;
constexpr float kLineWidth = 2.0f, kLegendRow = 19.0f, kLegendSwatch = 18.0f;

// Grid values come from repeated float addition, so one within 0.001 of a whole number prints as
// that number: 299.9999 gives "300", while 2.5 keeps its decimal as "2.5".
juce::String numberText (float v)
{
    return std::abs (v - std::round (v)) < 1e-3f ? juce::String (juce::roundToInt (v)) : juce::String (v, 1);
}
} // namespace

juce::Image canvas (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics (image).fillAll (kBackground);
    return image;
}

Plot::Plot (juce::Rectangle<float> box, juce::String name, Axis xAxis, Axis yAxis)
    : area (box), title (std::move (name)), x (std::move (xAxis)), y (std::move (yAxis))
{
    // A box of 576 by 536 leaves a chart of 496 (576 - 64 - 16) by 450 (536 - 34 - 52).
    chart = area.withTrimmedTop (kTitleHeight)
                .withTrimmedLeft (kLeftMargin)
                .withTrimmedBottom (kBottomMargin)
                .withTrimmedRight (kRightMargin);
}

juce::Point<float> Plot::toPixels (juce::Point<float> p) const
{
    // Linear on both axes, with y turned over because pixels grow downwards: on an axis from -40
    // to 20, the value -10 lands halfway. Values outside the range are not limited and land
    // outside the chart. An axis needs from and to to differ, as their difference is the divisor.
    return { chart.getX() + (p.x - x.from) / (x.to - x.from) * chart.getWidth(),
             chart.getBottom() - (p.y - y.from) / (y.to - y.from) * chart.getHeight() };
}

void Plot::drawGrid (juce::Graphics& g) const
{
    g.setColour (kChart);
    g.fillRect (chart);
    const auto numbers = ui::font (kNumberSize, false);
    // The small allowance keeps the last grid line when the summed steps end slightly above x.to.
    // The step must be positive or the loop never ends. An axis from 0 to 1600 in steps of 200
    // gets nine lines.
    for (float v = x.from; v <= x.to + 1e-3f; v += x.step)
    {
        const float px = toPixels ({ v, y.from }).x;
        g.setColour (ui::pal::line);
        g.drawVerticalLine (juce::roundToInt (px), chart.getY(), chart.getBottom());
        ui::drawLabel (g, numberText (v), ui::pal::dim, numbers,
                       { px - 30.0f, chart.getBottom() + 4.0f, 60.0f, 16.0f });
    }
    for (float v = y.from; v <= y.to + 1e-3f; v += y.step)
    {
        const float py = toPixels ({ x.from, v }).y;
        g.setColour (ui::pal::line);
        g.drawHorizontalLine (juce::roundToInt (py), chart.getX(), chart.getRight());
        ui::drawLabel (g, numberText (v), ui::pal::dim, numbers, { chart.getX() - 50.0f, py - 8.0f, 44.0f, 16.0f },
                       juce::Justification::centredRight);
    }
    const auto labels = ui::font (kLabelSize, false);
    ui::drawLabel (g, x.label, ui::pal::text, labels,
                   { chart.getX(), chart.getBottom() + 24.0f, chart.getWidth(), 20.0f });
    // The label is laid out as a horizontal box as wide as the chart is high, then turned a
    // quarter anticlockwise about its centre so that it reads upwards. Without the restore below,
    // the title would be turned too.
    g.saveState();
    const auto middle = juce::Point<float> (area.getX() + 14.0f, chart.getCentreY());
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, middle.x, middle.y));
    ui::drawLabel (g, y.label, ui::pal::text, labels,
                   { middle.x - chart.getHeight() / 2.0f, middle.y - 10.0f, chart.getHeight(), 20.0f });
    g.restoreState();
    ui::drawLabel (g, title, ui::pal::text, ui::font (kTitleSize, true),
                   { chart.getX(), area.getY() + 6.0f, chart.getWidth(), 22.0f }, juce::Justification::centredLeft);
}

void Plot::drawLegend (juce::Graphics& g, const std::vector<Line>& lines, juce::Justification at) const
{
    const auto text = ui::font (kNumberSize, false);
    float widest = 0.0f;
    for (const auto& line : lines)
        widest = std::max (widest, text.getStringWidthFloat (line.name));
    // The longest name sets the width. Of the extra 26, 16 go to the side padding and 8 to the gap
    // after the swatch, which leaves 2 to spare for the name. Four lines make a box 4 * 19 + 10 =
    // 86 high.
    const auto box = at.appliedToRectangle (
        juce::Rectangle<float> (widest + kLegendSwatch + 26.0f, kLegendRow * static_cast<float> (lines.size()) + 10.0f),
        chart.reduced (10.0f));
    g.setColour (kChart.withAlpha (0.85f));
    g.fillRect (box);
    g.setColour (ui::pal::line);
    g.drawRect (box);
    auto row = box.reduced (8.0f, 5.0f).withHeight (kLegendRow);
    for (const auto& line : lines)
    {
        g.setColour (line.colour);
        g.fillRect (row.withWidth (kLegendSwatch).withSizeKeepingCentre (kLegendSwatch, kLineWidth + 1.0f));
        ui::drawLabel (g, line.name, ui::pal::text, text, row.withTrimmedLeft (kLegendSwatch + 8.0f),
                       juce::Justification::centredLeft);
        row.translate (0.0f, kLegendRow);
    }
}

void Plot::draw (juce::Graphics& g, const std::vector<Line>& lines, const std::vector<Span>& spans,
                 juce::Justification legendAt) const
{
    drawGrid (g);
    for (const auto& span : spans)
    {
        const float left = toPixels ({ span.from, y.from }).x, right = toPixels ({ span.to, y.from }).x;
        g.setColour (kSpan.withAlpha (0.8f));
        g.fillRect (juce::Rectangle<float> (left, chart.getY(), right - left, chart.getHeight()));
        ui::drawLabel (g, span.name, ui::pal::dim, ui::font (kNumberSize, false),
                       { left, chart.getY() + 4.0f, right - left, 18.0f });
    }
    // Points may lie beyond the axis range, so the clip stops curves from running over the numbers
    // and labels around the chart.
    g.saveState();
    g.reduceClipRegion (chart.toNearestInt());
    for (const auto& line : lines)
    {
        juce::Path path;
        for (size_t i = 0; i < line.points.size(); ++i)
            if (i == 0)
                path.startNewSubPath (toPixels (line.points[i]));
            else
                path.lineTo (toPixels (line.points[i]));
        g.setColour (line.colour);
        g.strokePath (path,
                      juce::PathStrokeType (kLineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    g.restoreState();
    if (! lines.empty())
        drawLegend (g, lines, legendAt);
}
} // namespace pictures
