// Windows closed while the user's pointer moves over them, in both plug-ins and both formats, with
// the parents a host may give: its own window, the root window, or a window it destroyed first.
// After the host's cleanup the plug-in goes on running (its message thread serving whatever comes)
// and no message, timer or pointer event may reach a component that is gone. Each case runs in a
// child process of its own: a crash fails that case.
#include "Lv2Window.h"
#include "Vst3View.h"
#include "WindowDriving.h"
#include "X11Parent.h"
#include "support/ForkedCases.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace testsupport;

namespace
{
constexpr auto kOpen = std::chrono::milliseconds (300), kAfter = std::chrono::milliseconds (500);
constexpr int kRounds = 4; // each case's window opened and closed this many times in its child

/** The user's hand: the pointer swept back and forth over the screen's top left, where the
    windows open, on a thread of its own until stopped. */
class RestlessPointer
{
public:
    RestlessPointer()
        : sweeping (
            [this]
            {
                for (int step = 0; running.load(); ++step)
                    X11Parent::xdotool ("mousemove " + std::to_string (20 + (step * 37) % 600) + " "
                                        + std::to_string (20 + (step * 23) % 180));
            })
    {
    }
    ~RestlessPointer()
    {
        running.store (false);
        sweeping.join();
    }

private:
    std::atomic<bool> running{ true };
    std::thread sweeping;
};

enum class Parent
{
    hostWindow,
    rootWindow,
    destroyedFirst,
};

struct Case
{
    const char* name;
    const char* lv2Binary; // null for the VST3 plug-in below
    const char* vst3Binary;
    Parent parent;
};

const Case kCases[]{
    { "QF.8526 LV2 in a host window", QF8526_LV2_BINARY, nullptr, Parent::hostWindow },
    { "QF.8526 LV2 on the root window", QF8526_LV2_BINARY, nullptr, Parent::rootWindow },
    { "QF.8526 LV2, host window destroyed first", QF8526_LV2_BINARY, nullptr, Parent::destroyedFirst },
    { "QF.SEND LV2 in a host window", QFSEND_LV2_BINARY, nullptr, Parent::hostWindow },
    { "QF.SEND LV2 on the root window", QFSEND_LV2_BINARY, nullptr, Parent::rootWindow },
    { "QF.SEND LV2, host window destroyed first", QFSEND_LV2_BINARY, nullptr, Parent::destroyedFirst },
    { "QF.8526 VST3 in a host window", nullptr, QF8526_VST3_BINARY, Parent::hostWindow },
    { "QF.8526 VST3 on the root window", nullptr, QF8526_VST3_BINARY, Parent::rootWindow },
    { "QF.8526 VST3, host window destroyed first", nullptr, QF8526_VST3_BINARY, Parent::destroyedFirst },
    { "QF.SEND VST3 in a host window", nullptr, QFSEND_VST3_BINARY, Parent::hostWindow },
    { "QF.SEND VST3 on the root window", nullptr, QFSEND_VST3_BINARY, Parent::rootWindow },
    { "QF.SEND VST3, host window destroyed first", nullptr, QFSEND_VST3_BINARY, Parent::destroyedFirst },
};

/** Opens and closes the case's window kRounds times with the pointer moving; the plug-in runs on
    after each close. */
std::string openAndClose (const Case& c)
{
    const RestlessPointer hand;
    for (int round = 0; round < kRounds; ++round)
    {
        auto host = std::make_unique<X11Parent> (1700, 500);
        if (! host->opened())
            return "no display";
        const unsigned long parent = c.parent == Parent::rootWindow ? host->root() : host->id();
        if (c.lv2Binary != nullptr)
        {
            Lv2Plugin plugin (c.lv2Binary, kWindowTestRate, kWindowTestBlock);
            {
                Lv2Window window (c.lv2Binary, plugin, parent);
                if (! window.opened())
                    return "the window did not open";
                settleWith ({ [&] { window.idle(); }, [&] { plugin.run (kWindowTestBlock); } }, kOpen)();
                if (c.parent == Parent::destroyedFirst)
                    host.reset();
            }
            // The host's cleanup is done; the plug-in's own message thread takes over.
            settleWith ({ [&] { plugin.run (kWindowTestBlock); } }, kAfter)();
        }
        else
        {
            Vst3Plugin plugin (c.vst3Binary);
            if (! plugin.loaded() || plugin.start (kWindowTestRate, kWindowTestBlock) != Steinberg::kResultOk)
                return "the plug-in did not start";
            {
                Vst3View view (plugin, parent);
                if (! view.opened())
                    return "the view did not open";
                const auto end = std::chrono::steady_clock::now() + kOpen;
                while (std::chrono::steady_clock::now() < end)
                {
                    view.pump (std::chrono::milliseconds (10));
                    plugin.process (kWindowTestBlock);
                }
                if (c.parent == Parent::destroyedFirst)
                    host.reset();
            }
            settleWith ({ [&] { plugin.process (kWindowTestBlock); } }, kAfter)();
        }
    }
    return {};
}
} // namespace

TEST (WindowsEndCleanly, ClosedWhileThePointerMovesOverThemWithAnyParent)
{
    const auto failures = runForked (
        static_cast<int> (std::size (kCases)), [] (int i) { return openAndClose (kCases[static_cast<size_t> (i)]); },
        60000);
    for (const auto& failure : failures)
        ADD_FAILURE() << kCases[static_cast<size_t> (failure.index)].name << ": " << failure.what;
}
