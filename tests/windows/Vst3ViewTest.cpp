// Both plug-ins' VST3 views on a display, asked by a careless host for sizes and scale factors no
// screen shows: held to what the screens show (or refused when they are no size at all), and the
// view comes back to its own size when asked sanely again; in a host whose frame offers its run
// loop and in one whose frame offers none.
#include "Vst3View.h"
#include "WindowDriving.h"
#include "X11Parent.h"

#include <climits>
#include <cstdlib>
#include <cmath>
#include <gtest/gtest.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

using namespace Steinberg;
using namespace testsupport;

namespace
{
constexpr int kNoScreenHere = 4096; // wider and taller than this display and either window

struct Viewed
{
    const char* name;
    const char* binary;
    bool resizable;
};

const Viewed kProducts[]{ { "QF.8526", QF8526_VST3_BINARY, true }, { "QF.SEND", QFSEND_VST3_BINARY, false } };

ViewRect sizeOf (IPlugView& view)
{
    ViewRect size;
    view.getSize (&size);
    return size;
}
} // namespace

TEST (Vst3ViewSizes, AbsurdSizesAndScalesAreHeldOrRefusedAndTheViewComesBack)
{
    for (const auto& product : kProducts)
        for (const bool runLoop : { true, false })
        {
            SCOPED_TRACE (std::string (product.name) + (runLoop ? ", the host's run loop" : ", no run loop"));
            X11Parent parent (1700, 500);
            ASSERT_TRUE (parent.opened());
            Vst3Plugin plugin (product.binary);
            ASSERT_TRUE (plugin.loaded());
            Vst3View window (plugin, parent.id(), runLoop);
            ASSERT_TRUE (window.opened());
            auto& view = window.plugView();
            const auto settle = settleWith ({ [&] { window.pump (std::chrono::milliseconds (5)); } });
            settle();
            const ViewRect own = sizeOf (view);
            ASSERT_GT (own.getWidth(), 0);

            EXPECT_EQ (view.canResize() == kResultTrue, product.resizable);
            for (ViewRect asked : { ViewRect (0, 0, INT_MAX, INT_MAX), ViewRect (0, 0, 100000, 100000),
                                    ViewRect (INT_MIN, INT_MIN, INT_MAX, INT_MAX) })
            {
                view.onSize (&asked);
                settle();
                EXPECT_LE (sizeOf (view).getWidth(), kNoScreenHere) << asked.right;
                EXPECT_LE (sizeOf (view).getHeight(), kNoScreenHere) << asked.bottom;
            }
            for (ViewRect none : { ViewRect (0, 0, 0, 0), ViewRect (10, 10, 5, 5) })
                EXPECT_NE (view.onSize (&none), kResultOk) << "a size of nothing was taken";

            // A size constraint is answered as a rect whose far edges did not overflow.
            for (ViewRect asked : { ViewRect (INT_MIN, INT_MIN, INT_MIN + 800, INT_MIN + 300),
                                    ViewRect (INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX) })
            {
                if (view.checkSizeConstraint (&asked) != kResultOk)
                    continue;
                EXPECT_GT (asked.getWidth(), 0);
                EXPECT_GT (asked.getHeight(), 0);
                EXPECT_LE (asked.getWidth(), kNoScreenHere);
            }
            ViewRect back = own;
            view.onSize (&back);
            settle();
            const ViewRect unscaled = sizeOf (view);
            EXPECT_NEAR (unscaled.getWidth(), own.getWidth(), 0.02 * own.getWidth()) << "the panel keeps its own steps";

            void* found = nullptr;
            ASSERT_EQ (view.queryInterface (IPlugViewContentScaleSupport::iid, &found), kResultOk);
            auto* scale = static_cast<IPlugViewContentScaleSupport*> (found);
            for (const float none : { 0.0f, -1.0f, std::nanf (""), HUGE_VALF })
                EXPECT_NE (scale->setContentScaleFactor (none), kResultOk) << none;
            for (const float absurd : { 1e9f, 100.0f })
            {
                scale->setContentScaleFactor (absurd);
                settle();
                EXPECT_LE (sizeOf (view).getWidth(), kNoScreenHere) << absurd;
            }
            EXPECT_EQ (scale->setContentScaleFactor (1.0f), kResultOk);
            settle();
            // Back at its size, within the compressor panel's zoom steps (it settles on 1280 wide
            // from 1301) and the framework's rounding through a scale and back.
            EXPECT_NEAR (sizeOf (view).getWidth(), unscaled.getWidth(), 0.02 * unscaled.getWidth())
                << "the view came back to its own size";
            EXPECT_NEAR (sizeOf (view).getHeight(), unscaled.getHeight(), 0.02 * unscaled.getHeight());
            scale->release();
        }
}

// Without a display there is no view to attach: the host hears so, and the plug-in plays on.
// Runs in the test entry with no display; skipped where there is one.
TEST (NoDisplay, TheVst3ViewIsRefused)
{
    const char* display = std::getenv ("DISPLAY");
    if (display != nullptr && *display != 0)
        GTEST_SKIP() << "a display is set: this case runs in the test entry that has none";
    for (const auto& product : kProducts)
    {
        SCOPED_TRACE (product.name);
        Vst3Plugin plugin (product.binary);
        ASSERT_TRUE (plugin.loaded());
        {
            const Vst3View window (plugin, 1);
            EXPECT_FALSE (window.opened());
        }
        ASSERT_EQ (plugin.start (48000.0, 512), kResultOk);
        EXPECT_EQ (plugin.process (512), kResultOk);
        for (const float x : plugin.output (0))
            ASSERT_TRUE (std::isfinite (x));
    }
}
