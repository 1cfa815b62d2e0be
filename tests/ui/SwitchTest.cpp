/*
 * Drives a ui::Switch without a window: synthetic presses and releases go straight to its mouse
 * handlers, and its painting is read back from an image. The click tests check that a context
 * click never reaches the toggle, while a plain click takes effect only at the release. The layout
 * test measures both words in the font it expects and works out from their widths where the
 * divider should be.
 */
#include "ui/Switch.h"
#include "WidgetFixture.h"
#include "ui/Font.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

using namespace testsupport;

TEST (Switch, ContextClicksNeverToggleAndCallTheCallbackOnlyWhenSet)
{
    for (const auto& mods : { kRight, kCtrlLeft })
    {
        ui::Switch sw ("PEAK", "RMS");
        sw.setBounds (0, 0, 60, 40);
        sw.setVisible (true);
        int clicks = 0;
        sw.onClick = [&] { ++clicks; };
        sw.mouseDown (mouseAt (sw, { 30, 26 }, mods));
        sw.mouseUp (mouseAt (sw, { 30, 26 }, mods));
        EXPECT_FALSE (sw.getToggleState()); // nothing set: nothing happens

        int context = 0;
        sw.onContextClick = [&] { ++context; };
        sw.mouseDown (mouseAt (sw, { 30, 26 }, mods));
        sw.mouseUp (mouseAt (sw, { 30, 26 }, mods));
        EXPECT_EQ (context, 1);
        EXPECT_FALSE (sw.getToggleState());
        // The counter runs over both rounds, so this also rules out an onClick from the round with
        // no context callback.
        EXPECT_EQ (clicks, 0);
    }
}

TEST (Switch, APlainClickTogglesOnRelease)
{
    ui::Switch sw ("HARD", "SOFT");
    sw.setBounds (0, 0, 60, 40);
    sw.setVisible (true); // a hidden button ignores the mouse
    sw.mouseDown (mouseAt (sw, { 30, 26 }, kLeft));
    EXPECT_FALSE (sw.getToggleState());
    EXPECT_TRUE (sw.isDown());
    // The release carries no modifiers, since the button is no longer held.
    sw.mouseUp (mouseAt (sw, { 30, 26 }, {}));
    EXPECT_TRUE (sw.getToggleState());
}

TEST (Switch, WordsStayCentredWithTheDividerFourPixelsAfterTheFirst)
{
    ui::Switch sw ("A", "LONGWORD");
    sw.setBounds (0, 0, 80, 40);
    const auto image = paintToImage (sw);
    savePng (image.rescaled (320, 160), "switch");

    juce::GlyphArrangement a, b;
    a.addLineOfText (ui::font (8.5f, true), "A", 0, 0);
    b.addLineOfText (ui::font (8.5f, true), "LONGWORD", 0, 0);
    const float wa = a.getBoundingBox (0, -1, true).getWidth(), wb = b.getBoundingBox (0, -1, true).getWidth();
    // The two words and a 9 pixel gap are centred on x 40, the middle of the 80 pixel width. With
    // widths of 6 and 45 the row is 60 wide, x0 is 10 and the divider is looked for at column 20.
    const float x0 = 40.0f - (wa + wb + 9.0f) / 2.0f;
    const int dividerX = static_cast<int> (x0 + wa + 4.0f);
    // The divider column is the dim colour from y 3 to 9 (allow for its sub-pixel position).
    const auto pixel = image.getPixelAt (dividerX, 6);
    const auto next = image.getPixelAt (dividerX + 1, 6);
    // The cast drops the fraction of the position, so the line may fall mostly in the next column;
    // either one may match.
    EXPECT_TRUE (near (pixel, ui::pal::dim, 40) || near (next, ui::pal::dim, 40));
    // Above the divider the image must still show the black that paintToImage filled in.
    EXPECT_TRUE (near (image.getPixelAt (dividerX, 1), juce::Colours::black, 4));
}
