/*
 * Drives ui::Knob without a window: it sets bounds and a value, sends made-up mouse events, then
 * reads the value back or probes pixels of the painted image. Geometry and colours are checked by
 * brightness at computed points, so the tests depend on the bounds and radius each knob is given.
 * Mark placement is checked apart from painting, through ui::marksFor.
 */
#include "ui/Knob.h"
#include "WidgetFixture.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
// A logarithmic range, which needs a start above zero. Position 0.5 gives 0.1 * 2000^0.5 =
// sqrt(20), about 4.47. The last function only clamps, so values have no step.
juce::NormalisableRange<float> msRange()
{
    return { 0.1f, 200.0f, [] (float s, float e, float v) { return s * std::pow (e / s, v); },
             [] (float s, float e, float x) { return std::log (x / s) / std::log (e / s); },
             [] (float s, float e, float x) { return juce::jlimit (s, e, x); } };
}

/** Brightest pixel in a small square around p, as a probe for thin strokes. */
juce::Colour brightestNear (const juce::Image& image, juce::Point<float> p, int radius = 1)
{
    // A radius of 1 reads 3 by 3 pixels, which forgives a stroke that lands one pixel off; 0 reads
    // just the rounded point.
    const auto c = p.roundToInt();
    return brightestIn (image, { c.x - radius, c.y - radius, 2 * radius + 1, 2 * radius + 1 });
}
} // namespace

TEST (Knob, MarksSitOnTheRangesOwnMapping)
{
    const auto marks =
        ui::marksFor (msRange(), { { 0.1f, "0.1" }, { std::sqrt (20.0f), "" }, { 200.0f, "200" }, { 900.0f, "x" } });
    ASSERT_EQ (marks.size(), 4u);
    EXPECT_FLOAT_EQ (marks[0].pos, 0.0f);
    EXPECT_NEAR (marks[1].pos, 0.5f, 1e-6);
    EXPECT_TRUE (marks[1].text.isEmpty());
    EXPECT_FLOAT_EQ (marks[2].pos, 1.0f);
    EXPECT_FLOAT_EQ (marks[3].pos, 1.0f); // clamped
}

TEST (Knob, TicksAtTheEndsAndThePointerFollowTheValue)
{
    ui::Knob knob ("ATTACK", { { 0.0f, "" }, { 1.0f, "" } }, 22.0f);
    knob.setBounds (0, 0, 80, 90);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.0);
    const juce::Point<float> c (40.0f, 22.0f + 28.0f);
    // Degrees run clockwise from straight up, and y grows downwards, hence the minus before the
    // cosine: -135 points to the lower left.
    const auto at = [&] (float degrees, float distance)
    {
        const float a = juce::degreesToRadians (degrees);
        return c + juce::Point<float> (std::sin (a), -std::cos (a)) * distance;
    };
    auto image = paintToImage (knob);
    EXPECT_GT (brightestNear (image, at (-135.0f, 22.0f + 5.0f)).getBrightness(), 0.3f); // tick at pos 0
    EXPECT_GT (brightestNear (image, at (135.0f, 22.0f + 5.0f)).getBrightness(), 0.3f);  // tick at pos 1
    EXPECT_GT (brightestNear (image, at (-135.0f, 14.0f)).getBrightness(), 0.8f);        // pointer lower left
    // The same distance on the opposite side must stay darker, or a bright ring would pass for the
    // pointer.
    EXPECT_LT (brightestNear (image, at (135.0f, 14.0f)).getBrightness(), 0.5f);
    savePng (image, "knob");

    knob.setEnabled (false);
    image = paintToImage (knob);
    // Radius 0 here, since a brighter neighbour would otherwise be picked over the dimmed pointer.
    EXPECT_TRUE (near (brightestNear (image, at (-135.0f, 14.0f), 0), ui::pal::dim, 12));
}

TEST (Knob, CaptionShowsTheValueTextInTheAccentWhileHovered)
{
    ui::Knob knob ("RATIO", {}, 22.0f);
    knob.setBounds (0, 0, 80, 90);
    knob.textFromValueFunction = [] (double) { return juce::String ("MMMMMMMM"); };
    // Paints anew on each call, so it sees the hover state left by the last mouse event. Only the
    // colour of the top 13 rows is checked, not the wording.
    const auto captionColours = [&] { return brightestIn (paintToImage (knob), { 0, 0, 80, 13 }); };
    EXPECT_TRUE (near (captionColours(), ui::pal::text, 8));
    knob.mouseEnter (mouseAt (knob, { 40.0f, 50.0f }));
    EXPECT_TRUE (near (captionColours(), ui::pal::lav, 8));
    knob.mouseExit (mouseAt (knob, { 200.0f, 50.0f }));
    EXPECT_TRUE (near (captionColours(), ui::pal::text, 8));
}

TEST (Knob, DragCoversTheRangeIn260PixelsOr1400WithShiftAtThePress)
{
    struct Case
    {
        juce::ModifierKeys mods;
        double expected;
    };
    // The drag is 130 pixels upwards from value 0: 130 / 260 = 0.5, and with shift 130 / 1400,
    // about 0.093.
    const Case cases[]{ { kLeft, 0.5 }, { kShiftLeft, 130.0 / 1400.0 } };
    for (const auto& c : cases)
    {
        ui::Knob knob ("GAIN", {}, 16.0f);
        knob.setBounds (0, 0, 60, 70);
        knob.setRange (0.0, 1.0);
        knob.setValue (0.0);
        const juce::Point<float> start (30.0f, 40.0f);
        knob.mouseDown (mouseAt (knob, start, c.mods, start));
        knob.mouseDrag (mouseAt (knob, start - juce::Point<float> (0.0f, 130.0f), c.mods, start, true));
        knob.mouseUp (mouseAt (knob, start - juce::Point<float> (0.0f, 130.0f), {}, start, true));
        EXPECT_NEAR (knob.getValue(), c.expected, 0.01);
    }
}

TEST (Knob, RadiusTwentyUsesTheSmallSizesAndAnythingAboveTheLargeOnes)
{
    const auto captionWidth = [] (float radius)
    {
        ui::Knob knob ("MMMMMM", {}, radius);
        knob.setBounds (0, 0, 120, 90);
        const auto image = paintToImage (knob);
        // Finds the outermost bright columns in the caption strip. The start values are crossed
        // over so that the first bright pixel sets both.
        int left = 120, right = 0;
        for (int x = 0; x < 120; ++x)
            for (int y = 0; y < 13; ++y)
                if (image.getPixelAt (x, y).getBrightness() > 0.3f)
                    left = std::min (left, x), right = std::max (right, x);
        return right - left;
    };
    const int small = captionWidth (20.0f), large = captionWidth (20.5f);
    EXPECT_EQ (captionWidth (16.0f), small);
    // The ratio is about 1.118, and whole-pixel widths need the tolerance. Equal widths would give
    // 1.0 and still fail.
    EXPECT_NEAR (static_cast<double> (large) / small, 9.5 / 8.5, 0.06);
}
