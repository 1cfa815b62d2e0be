// The plug-ins' windows opened by plain hosts on a display, and changed the way a user changes
// them: a sender renamed by typing in its name field, the key delay stepped with the wheel in
// the compressor's source menu. Neither is a parameter, so the host learns of them only from
// the plug-in's notice: the LV2 notify port's state:StateChanged, the VST3 setDirty.
#include "Lv2Window.h"
#include "Vst3View.h"
#include "X11Parent.h"

#include "keybus/Listing.h"
#include "ui/SourceMenu.h"

#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using testsupport::X11Parent;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr auto kSettle = std::chrono::milliseconds (400);

// Where the windows' controls are, in their own coordinates (the compressor's scaled from its
// 1530-wide canvas).
constexpr int kNameFieldX = 220, kNameFieldY = 54;
constexpr float kCanvasWidth = 1530.0f, kPillX = 840.0f, kPillY = 180.0f;
constexpr int kMenuBottom = 200, kMenuTopLimit = 7, kMenuTopFallback = 6, kMenuMaxHeight = 228 - 12;
constexpr int kMenuListTop = 52, kMenuRowPitch = 22, kMenuFixedHeight = 122;

std::string uniqueName() { return "NTC" + std::to_string (::getpid() % 100000); }

bool contains (const std::vector<char>& bytes, const std::string& text)
{
    return std::search (bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

/** The canvas height of the delay row's middle in the source menu, as it opens now. */
float delayRowY()
{
    const auto* region = keybus::shared();
    const int senders = region != nullptr ? static_cast<int> (keybus::listSources (*region, keybus::nowMs()).size()) : 0;
    const int height = ui::SourceMenu::heightFor (senders, kMenuMaxHeight);
    const int top = kMenuBottom - height < kMenuTopLimit ? kMenuTopFallback : kMenuBottom - height;
    const int list = std::min (kMenuRowPitch * std::max (senders, 1), height - kMenuFixedHeight);
    return static_cast<float> (top + kMenuListTop + list + 4 + 10);
}

/** Opens the source menu and turns the wheel up once over its delay row. */
void stepKeyDelay (const X11Parent& parent, int windowWidth, const std::function<void()>& settle)
{
    const float scale = static_cast<float> (windowWidth) / kCanvasWidth;
    ASSERT_TRUE (parent.click (juce::roundToInt (kPillX * scale), juce::roundToInt (kPillY * scale)));
    settle();
    ASSERT_TRUE (parent.click (juce::roundToInt (kPillX * scale), juce::roundToInt (delayRowY() * scale), 4));
    settle();
}

void renameSender (const X11Parent& parent, const std::string& name, const std::function<void()>& settle)
{
    ASSERT_TRUE (parent.click (kNameFieldX, kNameFieldY));
    settle();
    ASSERT_TRUE (X11Parent::replaceText (name));
    settle();
}

/** Runs the window's idle calls and the plug-in's blocks for a while, as a host does. */
std::function<void()> lv2Settle (testsupport::Lv2Plugin& plugin, testsupport::Lv2Window& window)
{
    return [&plugin, &window]
    {
        const auto end = std::chrono::steady_clock::now() + kSettle;
        while (std::chrono::steady_clock::now() < end)
        {
            window.idle();
            plugin.run (kBlock);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    };
}

std::vector<char> lv2State (testsupport::Lv2Plugin& plugin)
{
    testsupport::StateStore store;
    plugin.save (store);
    std::vector<char> all;
    for (const auto& property : store.properties)
        all.insert (all.end(), property.second.bytes.begin(), property.second.bytes.end());
    return all;
}
} // namespace

TEST (WindowEditsReachTheHost, Lv2NotifyPortCarriesStateChangedAfterARenameAndAKeyDelayStep)
{
    X11Parent parent (1400, 300);
    ASSERT_TRUE (parent.opened());
    {
        testsupport::Lv2Plugin send (QFSEND_LV2_BINARY, kRate, kBlock);
        testsupport::Lv2Window window (QFSEND_LV2_BINARY, send, parent.id());
        ASSERT_TRUE (window.opened());
        const auto settle = lv2Settle (send, window);
        settle();
        EXPECT_EQ (send.stateChangedNotices(), 0) << "opening the window changes nothing";
        const auto name = uniqueName();
        renameSender (parent, name, settle);
        EXPECT_GT (send.stateChangedNotices(), 0);
        EXPECT_TRUE (contains (lv2State (send), name));
    }
    {
        testsupport::Lv2Plugin compressor (QF8526_LV2_BINARY, kRate, kBlock);
        testsupport::Lv2Window window (QF8526_LV2_BINARY, compressor, parent.id());
        ASSERT_TRUE (window.opened());
        const auto settle = lv2Settle (compressor, window);
        settle();
        EXPECT_EQ (compressor.stateChangedNotices(), 0);
        const auto before = lv2State (compressor);
        stepKeyDelay (parent, window.requestedWidth, settle);
        EXPECT_GT (compressor.stateChangedNotices(), 0);
        EXPECT_NE (lv2State (compressor), before);
    }
}

TEST (WindowEditsReachTheHost, Vst3ControllerSetsTheHostDirtyAfterARenameAndAKeyDelayStep)
{
    X11Parent parent (1400, 300);
    ASSERT_TRUE (parent.opened());
    const auto run = [] (testsupport::Vst3Plugin& plugin, testsupport::Vst3View& view)
    {
        return [&plugin, &view]
        {
            for (auto waited = std::chrono::milliseconds (0); waited < kSettle; waited += std::chrono::milliseconds (10))
            {
                view.pump (std::chrono::milliseconds (10));
                plugin.process (kBlock);
            }
        };
    };
    {
        testsupport::Vst3Plugin send (QFSEND_VST3_BINARY);
        testsupport::ComponentHandler host;
        ASSERT_TRUE (send.loaded());
        send.getController().setComponentHandler (&host);
        ASSERT_EQ (send.start (kRate, kBlock), Steinberg::kResultOk);
        testsupport::Vst3View view (send, parent.id());
        ASSERT_TRUE (view.opened());
        const auto settle = run (send, view);
        settle();
        EXPECT_EQ (host.dirtyNotices, 0) << "opening the window changes nothing";
        const auto name = uniqueName();
        renameSender (parent, name, settle);
        EXPECT_GT (host.dirtyNotices, 0);
        EXPECT_TRUE (contains (send.state(), name));
    }
    {
        testsupport::Vst3Plugin compressor (QF8526_VST3_BINARY);
        testsupport::ComponentHandler host;
        ASSERT_TRUE (compressor.loaded());
        compressor.getController().setComponentHandler (&host);
        ASSERT_EQ (compressor.start (kRate, kBlock), Steinberg::kResultOk);
        testsupport::Vst3View view (compressor, parent.id());
        ASSERT_TRUE (view.opened());
        const auto settle = run (compressor, view);
        settle();
        const int openingNotices = host.dirtyNotices;
        const auto before = compressor.state();
        stepKeyDelay (parent, view.width(), settle);
        EXPECT_GT (host.dirtyNotices, openingNotices);
        EXPECT_NE (compressor.state(), before);
    }
}
