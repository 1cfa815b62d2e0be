// QF.8526's LV2 window in a plain host on a display: resized by the host through the window's
// resize interface or by resizing its X window (as GTK hosts do), the panel follows at its aspect
// and the rest is background; the source menu closes on Escape and when another of the host's
// windows takes the keyboard focus.
#include "Lv2Window.h"
#include "WindowDriving.h"
#include "X11Parent.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
constexpr std::array<double, 3> kBackground{ 0x13, 0x14, 0x16 }; // the window's background beside the panel

struct CompressorInHost : ::testing::Test
{
    X11Parent parent{ 1700, 500 };
    Lv2Plugin plugin{ QF8526_LV2_BINARY, kWindowTestRate, kWindowTestBlock };
    Lv2Window window{ QF8526_LV2_BINARY, plugin, parent.id() };
    std::function<void()> settle =
        settleWith ({ [this] { window.idle(); }, [this] { plugin.run (kWindowTestBlock); } });

    void SetUp() override
    {
        ASSERT_TRUE (parent.opened());
        ASSERT_TRUE (window.opened());
        settle();
    }
};
} // namespace

TEST_F (CompressorInHost, TheHostResizesTheWindowAndThePanelFollowsAtItsAspect)
{
    struct Case
    {
        int width, height;
        bool throughInterface; // else the host resizes the X window, within its size hints
    };
    for (const Case c : { Case{ 1600, 400, true }, Case{ 1200, 300, true }, Case{ 1700, 200, true },
                          Case{ 1500, 450, false }, Case{ 1000, 200, false } })
    {
        SCOPED_TRACE (c.throughInterface ? "resize interface" : "X window resized");
        if (c.throughInterface)
            ASSERT_TRUE (window.resizeTo (c.width, c.height));
        else
            parent.resizeWithinHints (window.widgetId(), c.width, c.height);
        settle();
        const auto size = parent.sizeOf (window.widgetId());
        EXPECT_EQ (size[0], c.width);
        EXPECT_EQ (size[1], c.height);
        const float s = std::max (
            0.75f,
            std::min (static_cast<float> (c.width) / kCanvasWidth, static_cast<float> (c.height) / kCanvasHeight));
        const int panelWidth = static_cast<int> (kCanvasWidth * s), panelHeight = static_cast<int> (kCanvasHeight * s);
        const int x = std::max (0, (c.width - panelWidth) / 2), y = std::max (0, (c.height - panelHeight) / 2);
        // The panel's middle is panel; where the window is wider or taller, its edges are background.
        EXPECT_GT (
            colourDistance (parent.meanColour (x + panelWidth / 2 - 20, y + panelHeight / 2 - 5, 40, 10), kBackground),
            6.0)
            << c.width << "x" << c.height;
        if (y > 4)
        {
            EXPECT_LT (colourDistance (parent.meanColour (c.width / 2 - 20, 1, 40, y - 2), kBackground), 3.0)
                << c.width << "x" << c.height << ": above the panel";
        }
        if (x > 4)
        {
            EXPECT_LT (colourDistance (parent.meanColour (1, c.height / 2 - 5, x - 2, 10), kBackground), 3.0)
                << c.width << "x" << c.height << ": left of the panel";
        }
    }
}

TEST_F (CompressorInHost, TheSourceMenuClosesOnEscapeAndWhenAnotherWindowTakesTheFocus)
{
    ASSERT_TRUE (window.resizeTo (1530, 228)); // one to one with the canvas
    settle();
    // Left of the pill, where the open menu covers the panel.
    const auto underMenu = [this] { return parent.meanColour (745, 150, 40, 20); };
    const auto closed = underMenu();
    const auto open = [&]
    {
        ASSERT_TRUE (parent.click (static_cast<int> (kPillX), static_cast<int> (kPillY)));
        settle();
        ASSERT_GT (colourDistance (underMenu(), closed), 6.0) << "the menu did not open";
    };

    open();
    ASSERT_TRUE (X11Parent::xdotool ("key Escape"));
    settle();
    EXPECT_LT (colourDistance (underMenu(), closed), 2.0) << "Escape";

    open();
    // Another of the host's windows, kept from the test's window manager, which would give the
    // focus back to the window it shows.
    const X11Parent elsewhere (200, 100, true);
    ASSERT_TRUE (elsewhere.takeFocus());
    settle();
    EXPECT_LT (colourDistance (underMenu(), closed), 2.0) << "the focus went to another window";
}

// A host asking for a window of absurd size gets one no larger than the screens show (or the
// panel at its largest zoom where that is wider), not a picture of the size it asked for, and
// the size it asks for next.
TEST_F (CompressorInHost, AHostAskingForAnAbsurdSizeGetsNoMoreThanTheScreensShow)
{
    constexpr int kNoScreenHere = 4096; // wider and taller than this display and the largest panel
    for (const auto& [width, height] : { std::pair{ INT_MAX, INT_MAX }, std::pair{ 100000, 100000 } })
    {
        ASSERT_TRUE (window.resizeTo (width, height));
        settle();
        const auto size = parent.sizeOf (window.widgetId());
        EXPECT_LE (size[0], kNoScreenHere) << width << "x" << height;
        EXPECT_LE (size[1], kNoScreenHere) << width << "x" << height;
    }
    ASSERT_TRUE (window.resizeTo (1200, 300));
    settle();
    EXPECT_EQ (parent.sizeOf (window.widgetId()), (std::array<int, 2>{ 1200, 300 }));
}

// Without a display there is no window: the host hears so (a null handle), not of a window with
// nothing to show. Runs as its own test entry, with no display; skipped where there is one.
TEST (NoDisplay, TheWindowIsRefused)
{
    const char* display = std::getenv ("DISPLAY");
    if (display != nullptr && *display != 0)
        GTEST_SKIP() << "a display is set: this case runs in the test entry that has none";
    Lv2Plugin plugin{ QF8526_LV2_BINARY, kWindowTestRate, kWindowTestBlock };
    ASSERT_NE (plugin.handle(), nullptr);
    const Lv2Window window{ QF8526_LV2_BINARY, plugin, 1 };
    EXPECT_FALSE (window.opened());
}
