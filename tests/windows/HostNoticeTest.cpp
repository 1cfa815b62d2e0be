// The plug-ins' windows opened by plain hosts on a display, and changed the way a user changes
// them: a sender renamed by typing in its name field (closed and opened again, the window shows
// the name); in the compressor's source menu, the key
// delay stepped with the wheel and that sender picked. None is a parameter, so the host learns
// of them only from the plug-in's notice: the LV2 notify port's state:StateChanged, the VST3
// setDirty.
#include "Lv2Window.h"
#include "Vst3View.h"
#include "WindowDriving.h"
#include "X11Parent.h"

#include "keybus/Listing.h"
#include "ui/SourceMenu.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;

namespace
{
constexpr double kRate = kWindowTestRate;
constexpr int kBlock = kWindowTestBlock;

// Where the windows' controls are, in their own coordinates (the compressor's canvas scaled).
constexpr int kNameFieldX = 220, kNameFieldY = 54;
constexpr int kMenuBottom = 200, kMenuTopLimit = 7, kMenuTopFallback = 6, kMenuMaxHeight = 228 - 12;
constexpr int kMenuListTop = 52, kMenuRowPitch = 22, kMenuFixedHeight = 122;

std::string uniqueName() { return "NTC" + std::to_string (::getpid() % 100000); }

bool contains (const std::vector<char>& bytes, const std::string& text)
{
    return std::search (bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

/** The source menu as it opens now: the live senders it lists, and where its rows are. */
struct SourceMenuLayout
{
    std::vector<std::string> senders;
    int top = 0, listHeight = 0;

    SourceMenuLayout()
    {
        if (const auto* region = keybus::shared())
            for (const auto& source : keybus::listSources (*region, keybus::nowMs()))
                senders.push_back (source.name.c_str());
        const int count = static_cast<int> (senders.size());
        const int height = ui::SourceMenu::heightFor (count, kMenuMaxHeight);
        top = kMenuBottom - height < kMenuTopLimit ? kMenuTopFallback : kMenuBottom - height;
        listHeight = std::min (kMenuRowPitch * std::max (count, 1), height - kMenuFixedHeight);
    }

    /** Canvas heights of row middles. */
    float delayRow() const { return static_cast<float> (top + kMenuListTop + listHeight + 4 + 10); }
    float senderRow (const std::string& name) const
    {
        const auto found = std::find (senders.begin(), senders.end(), name);
        return found == senders.end() ? -1.0f
                                      : static_cast<float> (top + kMenuListTop + kMenuRowPitch * (found - senders.begin()) + 10);
    }
};

/** The compressor's window at its width, driven by canvas coordinates. */
struct CompressorWindow
{
    const X11Parent& parent;
    float scale;
    std::function<void()> settle;

    void click (float x, float y, int button = 1) const
    {
        ASSERT_TRUE (parent.click (juce::roundToInt (x * scale), juce::roundToInt (y * scale), button));
        settle();
    }
    /** Opens the source menu, steps the key delay up with the wheel, then picks the sender. */
    void stepDelayThenPick (const std::string& sender, int& noticesAfterDelay, const std::function<int()>& notices) const
    {
        click (kPillX, kPillY);
        const SourceMenuLayout menu;
        click (kPillX, menu.delayRow(), 4);
        noticesAfterDelay = notices();
        const float row = menu.senderRow (sender);
        ASSERT_GT (row, 0.0f) << sender << " is not in the source menu";
        click (kPillX, row);
    }
};

/** Types a name into QF.SEND's name field and presses Return, which leaves the field. */
void renameSender (const X11Parent& parent, const std::string& name, const std::function<void()>& settle)
{
    ASSERT_TRUE (parent.click (kNameFieldX, kNameFieldY));
    settle();
    ASSERT_TRUE (X11Parent::replaceText (name));
    ASSERT_TRUE (X11Parent::xdotool ("key Return"));
    settle();
}

/** What QF.SEND's name field shows, as a mean colour. */
std::array<double, 3> nameFieldLooks (const X11Parent& parent) { return parent.meanColour (150, 40, 140, 28); }

std::vector<char> lv2State (testsupport::Lv2Plugin& plugin)
{
    testsupport::StateStore store;
    plugin.save (store);
    std::vector<char> all;
    for (const auto& property : store.properties)
        all.insert (all.end(), property.second.bytes.begin(), property.second.bytes.end());
    return all;
}

/** A plug-in of a VST3 library with the host's component handler, set up as a host runs it. */
struct Vst3Instance
{
    testsupport::Vst3Plugin plugin;
    testsupport::ComponentHandler host;

    explicit Vst3Instance (const char* binary) : plugin (binary)
    {
        if (! plugin.loaded())
            return;
        plugin.getController().setComponentHandler (&host);
        plugin.start (kRate, kBlock);
    }
};
} // namespace

TEST (WindowEditsReachTheHost, Lv2NotifyPortCarriesStateChangedAfterARenameAKeyDelayStepAndAKeySource)
{
    X11Parent parent (1400, 300);
    ASSERT_TRUE (parent.opened());
    testsupport::Lv2Plugin send (QFSEND_LV2_BINARY, kRate, kBlock);
    const auto name = uniqueName();
    std::array<double, 3> unnamed{}, named{};
    {
        testsupport::Lv2Window window (QFSEND_LV2_BINARY, send, parent.id());
        ASSERT_TRUE (window.opened());
        const auto settle = settleWith ({ [&] { window.idle(); }, [&] { send.run (kBlock); } });
        settle();
        unnamed = nameFieldLooks (parent);
        EXPECT_EQ (send.stateChangedNotices(), 0) << "opening the window changes nothing";
        renameSender (parent, name, settle);
        named = nameFieldLooks (parent);
        EXPECT_GT (send.stateChangedNotices(), 0);
        EXPECT_TRUE (contains (lv2State (send), name));
    }
    {
        testsupport::Lv2Window window (QFSEND_LV2_BINARY, send, parent.id());
        settleWith ({ [&] { window.idle(); }, [&] { send.run (kBlock); } })();
        EXPECT_LT (colourDistance (nameFieldLooks (parent), named), 1.0) << "the window reopens with the name";
        EXPECT_GT (colourDistance (named, unnamed), 1.0);
    }
    testsupport::Lv2Plugin compressor (QF8526_LV2_BINARY, kRate, kBlock);
    testsupport::Lv2Window window (QF8526_LV2_BINARY, compressor, parent.id());
    ASSERT_TRUE (window.opened());
    const auto settle = settleWith ({ [&] { window.idle(); }, [&] { compressor.run (kBlock); }, [&] { send.run (kBlock); } });
    settle();
    EXPECT_EQ (compressor.stateChangedNotices(), 0);
    int afterDelay = 0;
    const CompressorWindow panel{ parent, static_cast<float> (window.requestedWidth) / kCanvasWidth, settle };
    panel.stepDelayThenPick (name, afterDelay, [&] { return compressor.stateChangedNotices(); });
    EXPECT_GT (afterDelay, 0) << "after the key delay step";
    EXPECT_GT (compressor.stateChangedNotices(), afterDelay) << "after the key source choice";
    EXPECT_TRUE (contains (lv2State (compressor), name));
}

TEST (WindowEditsReachTheHost, Vst3ControllerSetsTheHostDirtyAfterARenameAKeyDelayStepAndAKeySource)
{
    X11Parent parent (1400, 300);
    ASSERT_TRUE (parent.opened());
    Vst3Instance send (QFSEND_VST3_BINARY);
    ASSERT_TRUE (send.plugin.loaded());
    const auto name = uniqueName();
    std::array<double, 3> unnamed{}, named{};
    {
        testsupport::Vst3View view (send.plugin, parent.id());
        ASSERT_TRUE (view.opened());
        const auto settle = settleWith ({ [&] { view.pump (std::chrono::milliseconds (5)); },
                                          [&] { send.plugin.process (kBlock); } });
        settle();
        unnamed = nameFieldLooks (parent);
        EXPECT_EQ (send.host.dirtyNotices, 0) << "opening the window changes nothing";
        renameSender (parent, name, settle);
        named = nameFieldLooks (parent);
        EXPECT_GT (send.host.dirtyNotices, 0);
        EXPECT_TRUE (contains (send.plugin.state(), name));
    }
    {
        testsupport::Vst3View view (send.plugin, parent.id());
        settleWith ({ [&] { view.pump (std::chrono::milliseconds (5)); }, [&] { send.plugin.process (kBlock); } })();
        EXPECT_LT (colourDistance (nameFieldLooks (parent), named), 1.0) << "the window reopens with the name";
        EXPECT_GT (colourDistance (named, unnamed), 1.0);
    }
    Vst3Instance compressor (QF8526_VST3_BINARY);
    ASSERT_TRUE (compressor.plugin.loaded());
    testsupport::Vst3View view (compressor.plugin, parent.id());
    ASSERT_TRUE (view.opened());
    const auto settle = settleWith ({ [&] { view.pump (std::chrono::milliseconds (5)); },
                                      [&] { compressor.plugin.process (kBlock); }, [&] { send.plugin.process (kBlock); } });
    settle();
    const int opening = compressor.host.dirtyNotices;
    int afterDelay = 0;
    const CompressorWindow panel{ parent, static_cast<float> (view.width()) / kCanvasWidth, settle };
    panel.stepDelayThenPick (name, afterDelay, [&] { return compressor.host.dirtyNotices; });
    EXPECT_GT (afterDelay, opening) << "after the key delay step";
    EXPECT_GT (compressor.host.dirtyNotices, afterDelay) << "after the key source choice";
    EXPECT_TRUE (contains (compressor.plugin.state(), name));
}
