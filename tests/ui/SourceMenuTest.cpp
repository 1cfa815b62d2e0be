/*
 * Exercises ui::SourceMenu by calling its mouse handlers directly and watching its public state,
 * its painted pixels and the callbacks it makes. The fixture's show() fills the menu, hooks the
 * callbacks to an ordered log and paints once, which must happen before delayRowY is used. Tests
 * then click, hover, scroll or drag at fixed coordinates: the row at y 26 stands for no sender,
 * and sender rows start at 52, 22 pixels apart.
 */
#include "ui/SourceMenu.h"
#include "WidgetFixture.h"
#include "ui/Font.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
// Each test gets a fresh menu and log. Within one test, show() can be called again, but it leaves
// calls, delayMs and currentName as they were.
struct SourceMenuTest : ::testing::Test
{
    ui::SourceMenu menu;
    std::vector<std::string> calls;

    void show (int senders)
    {
        menu.sources.clear();
        for (int i = 0; i < senders; ++i)
            menu.sources.add ({ "SEND" + juce::String (i + 1), 0.5f });
        menu.setSize (ui::SourceMenu::kWidth, ui::SourceMenu::heightFor (senders));
        menu.setVisible (true);
        menu.onPick = [this] (const juce::String& n) { calls.push_back ("pick:" + n.toStdString()); };
        // Records visibility at the moment of the callback, which is how the tests prove that the
        // menu hides before it reports closing.
        menu.onClose = [this] { calls.push_back (menu.isVisible() ? "close:visible" : "close:hidden"); };
        menu.onDelay = [this] (float d) { calls.push_back ("delay:" + juce::String (d, 1).toStdString()); };
        paintToImage (menu); // places the delay row
    }

    // Sends the release alone, with no press before it, so a pick has to work from mouseUp.
    void click (int x, int y, juce::ModifierKeys mods = kLeft)
    {
        menu.mouseUp (mouseAt (menu, juce::Point<int> (x, y).toFloat(), mods));
    }
    // Reads the hit test through hovering; the result is a sender index from 0 or one of the
    // negative codes.
    int rowAt (int y)
    {
        menu.mouseMove (mouseAt (menu, { 50.0f, static_cast<float> (y) }, {}));
        return menu.hoverRow;
    }
};
} // namespace

TEST_F (SourceMenuTest, RowsAreHitOnA22PixelPitchIncludingTheGaps)
{
    show (3);
    struct Case
    {
        int y, row;
    };
    // With three senders the list covers 52 to 117: (73 - 52) / 22 gives 0, (74 - 52) / 22 gives
    // 1, and 118 is already past the end. The gap pixels below a row count as that row, while 48
    // to 51 belong to none.
    const Case cases[]{ { 10, -3 }, { 26, -1 }, { 47, -1 }, { 48, -3 },  { 51, -3 },   { 52, 0 },    { 72, 0 },
                        { 73, 0 },  { 74, 1 },  { 117, 2 }, { 118, -3 }, { 122, -10 }, { 141, -10 }, { 142, -3 } };
    for (const auto& c : cases)
        EXPECT_EQ (rowAt (c.y), c.row) << "y " << c.y;
    menu.mouseExit (mouseAt (menu, { -5.0f, -5.0f }));
    // Leaving the menu gives -2, distinct from the -3 of a spot inside it that hits no row.
    EXPECT_EQ (menu.hoverRow, -2);
}

TEST_F (SourceMenuTest, WithoutSendersTheDelayRowSitsWhereItDoesWithOne)
{
    show (1);
    // Kept before the next show(), whose paint places the row again.
    const int withOne = menu.delayRowY;
    show (0);
    EXPECT_EQ (menu.delayRowY, withOne);
    EXPECT_EQ (menu.getHeight(), ui::SourceMenu::heightFor (1));
    click (50, 60); // the "no QF.SEND found" line
    EXPECT_TRUE (calls.empty());
    savePng (paintToImage (menu), "source-menu-empty");
}

TEST_F (SourceMenuTest, PickingCallsPickThenHidesThenCloses)
{
    show (2);
    // The row at 26 picks the empty name, so the log holds "pick:" with nothing after it.
    click (50, 30);
    EXPECT_EQ (calls, (std::vector<std::string>{ "pick:", "close:hidden" }));
    calls.clear();
    // Picking hid the menu, so it has to be shown again.
    show (2);
    click (50, 52 + 22 + 5);
    EXPECT_EQ (calls, (std::vector<std::string>{ "pick:SEND2", "close:hidden" }));
}

TEST_F (SourceMenuTest, DelayStepsFromThePresets)
{
    struct Case
    {
        float from;
        bool up;
        float to;
    };
    // A step goes to the next preset in its direction, not by a fixed amount: 12.3 goes down to 10
    // or up to 15. At either end, 0 and 250, the value stays.
    const Case cases[]{ { 0.0f, true, 1.0f },   { 114.0f, true, 125.0f }, { 250.0f, true, 250.0f },
                        { 1.0f, false, 0.0f },  { 0.0f, false, 0.0f },    { 12.3f, false, 10.0f },
                        { 12.3f, true, 15.0f }, { 0.5f, false, 0.0f },    { 249.99f, true, 250.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (ui::SourceMenu::stepDelay (c.from, c.up), c.to) << c.from << (c.up ? " up" : " down");

    show (1);
    const int row = menu.delayRowY + 10;
    menu.delayMs = 114.0f;
    // The right edge of the row steps up and the left edge down; y is 10 pixels into the row.
    click (ui::SourceMenu::kWidth - 10, row);
    EXPECT_FLOAT_EQ (menu.delayMs, 125.0f);
    click (20, row);
    EXPECT_FLOAT_EQ (menu.delayMs, 114.0f);
    EXPECT_TRUE (menu.isVisible());
    // One delay call per click and no close, so the menu stays open for repeated steps.
    EXPECT_EQ (calls, (std::vector<std::string>{ "delay:125.0", "delay:114.0" }));
}

TEST_F (SourceMenuTest, WheelStepsClampAndDoubleClickResets)
{
    show (1);
    const auto wheel = [&] (float dy, juce::ModifierKeys mods, int y)
    {
        juce::MouseWheelDetails details{};
        details.deltaY = dy;
        menu.mouseWheelMove (mouseAt (menu, { 60.0f, static_cast<float> (y) }, mods), details);
    };
    const int row = menu.delayRowY + 10;
    menu.delayMs = 9.9f;
    // Shift makes the step 0.1 ms, so 9.9 becomes 10.0; without it a notch is 1 ms, even for a
    // deltaY of only 0.1.
    wheel (0.1f, juce::ModifierKeys::shiftModifier, row);
    EXPECT_FLOAT_EQ (menu.delayMs, 10.0f);
    wheel (-0.1f, {}, row);
    EXPECT_FLOAT_EQ (menu.delayMs, 9.0f);
    wheel (0.1f, {}, 30); // not on the delay row: ignored
    EXPECT_FLOAT_EQ (menu.delayMs, 9.0f);

    // Starts within one step of the ends: 0.4 - 1 would go below 0, and 249.5 + 1 above 250.
    menu.delayMs = 0.4f;
    wheel (-1.0f, {}, row);
    EXPECT_FLOAT_EQ (menu.delayMs, 0.0f);
    menu.delayMs = 249.5f;
    wheel (1.0f, {}, row);
    EXPECT_FLOAT_EQ (menu.delayMs, 250.0f);

    menu.mouseDoubleClick (mouseAt (menu, { 60.0f, static_cast<float> (row) }, kLeft));
    EXPECT_FLOAT_EQ (menu.delayMs, 0.0f);
}

TEST_F (SourceMenuTest, OnlyTheCurrentSourceIsMarkedSelected)
{
    show (2);
    // Paints for every probe, so a changed currentName shows at once. The row tops are 26, 52 and
    // 74.
    const auto dotAt = [&] (int rowTop) { return paintToImage (menu).getPixelAt (16, rowTop + 10); };
    menu.currentName = "SEND2";
    EXPECT_TRUE (near (dotAt (52 + 22), ui::pal::lav));
    EXPECT_FALSE (near (dotAt (52), ui::pal::lav));
    EXPECT_FALSE (near (dotAt (26), ui::pal::lav));

    menu.currentName = "GONE"; // chosen sender not on the bus: nothing selected
    EXPECT_FALSE (near (dotAt (26), ui::pal::lav));
    EXPECT_FALSE (near (dotAt (52 + 22), ui::pal::lav));
    menu.currentName = {};
    // The empty name selects the first row; an unknown name must not fall back to it.
    EXPECT_TRUE (near (dotAt (26), ui::pal::lav));
    menu.currentName = "SEND1";
    menu.delayMs = 12.0f;
    savePng (paintToImage (menu), "source-menu");
}

TEST_F (SourceMenuTest, SixteenSendersScrollAndKeyDelayStaysInReach)
{
    constexpr int kMaxHeight = 216;
    juce::Array<ui::KeySource> many;
    for (int i = 0; i < 16; ++i)
        many.add ({ "SENDER" + juce::String (i + 1), 0.5f });
    // Only hooks the callbacks and paints; the sources and size are set for the long list below.
    show (0); // the callbacks
    menu.setSources (many);
    // Sixteen rows need 16 * 22 = 352 pixels, more than the whole height allowed, so the list has
    // to scroll.
    menu.setSize (ui::SourceMenu::kWidth, ui::SourceMenu::heightFor (16, kMaxHeight));
    const auto image = paintToImage (menu);
    savePng (image, "source-menu-16-senders");

    EXPECT_EQ (menu.getHeight(), kMaxHeight);
    EXPECT_LE (menu.delayRowY + 20 + 38, kMaxHeight); // the delay row and its help are inside
    EXPECT_EQ (rowAt (menu.delayRowY + 5), ui::SourceMenu::kDelayRow);
    EXPECT_GT (menu.maxListScroll(), 0);

    // The wheel over the list scrolls a row a notch, and a pick after scrolling picks what shows.
    juce::MouseWheelDetails down{};
    down.deltaY = -1.0f;
    menu.mouseWheelMove (mouseAt (menu, { 50.0f, 60.0f }), down);
    EXPECT_EQ (menu.getListScroll(), 22);
    click (50, 60);
    ASSERT_FALSE (calls.empty());
    // After a scroll of 22, y 60 falls in row (60 - 52 + 22) / 22 = 1, the second sender.
    EXPECT_EQ (calls.front(), "pick:SENDER2");

    // A drag scrolls too, to the end and no further, and the press picks nothing.
    calls.clear();
    // The pick above hid the menu.
    menu.setVisible (true);
    const juce::Point<float> from{ 50.0f, 100.0f };
    menu.mouseDown (mouseAt (menu, from, kLeft, from));
    // A 500 pixel drag is longer than the whole list, so the offset has to stop at its limit.
    menu.mouseDrag (mouseAt (menu, { 50.0f, -400.0f }, kLeft, from, true));
    EXPECT_EQ (menu.getListScroll(), menu.maxListScroll());
    menu.mouseUp (mouseAt (menu, { 50.0f, -400.0f }, kLeft, from, true));
    EXPECT_TRUE (calls.empty());
    // This is y 52 + 216 - 122 - 5 = 141, and 15 is the last index of sixteen.
    EXPECT_EQ (rowAt (52 + menu.getHeight() - 122 - 5), 15); // the last sender shows at the bottom
    savePng (paintToImage (menu), "source-menu-16-senders-scrolled");
}

TEST_F (SourceMenuTest, ALongNameEndsWithAnEllipsisBeforeItsActivityDot)
{
    show (1);
    // Replaces the entry after show(); the count stays at one, so the size still fits, and the
    // next paint picks up the name.
    menu.sources.set (0, { "KICKDRUMOVERHEAD", 1.0f });
    const auto image = paintToImage (menu);
    savePng (image, "source-menu-long-name");
    // The dot keeps its colour: no glyph is drawn over it.
    EXPECT_TRUE (near (image.getPixelAt (122, 52 + 10), ui::pal::mint, 40));
    // Smaller type first: two long names that differ only at the end stay told apart.
    const auto smaller = ui::fittedFont ("OVERHEADMIC1234", 90.0f, 9.0f, ui::kSmallText, true);
    EXPECT_LT (smaller.getHeight(), 9.0f);
    EXPECT_LE (smaller.getStringWidthFloat ("OVERHEADMIC1234"), 90.0f);
    // This name is too wide even at the smallest size, which is when it gets cut.
    const auto fitted = ui::fitWithEllipsis (ui::font (ui::kSmallText, true), "KICKDRUMOVERHEADS", 90.0f);
    // juce::String expects ASCII from a plain char pointer, so the ellipsis goes in through
    // CharPointer_UTF8.
    EXPECT_TRUE (fitted.endsWith (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"))));
}
