#pragma once
// A plug-in's VST3 editor view as a plain Linux host shows it: attached to the host's window,
// its file descriptors and timers served by the host's run loop (or no run loop offered), and
// what the controller tells the host through its component handler recorded.

#include "support/Vst3Host.h"

#include <pluginterfaces/gui/iplugview.h>

#include <chrono>
#include <vector>

namespace testsupport
{
/** The host's side of the controller: counts restart requests and dirty notices. */
class ComponentHandler final : public Steinberg::Vst::IComponentHandler, public Steinberg::Vst::IComponentHandler2
{
public:
    int restarts = 0, dirtyNotices = 0;

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override
    {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32) override;
    Steinberg::tresult PLUGIN_API setDirty (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API requestOpenEditor (Steinberg::FIDString) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API startGroupEdit() override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API finishGroupEdit() override { return Steinberg::kResultOk; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

class Vst3View final : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
{
public:
    /** Creates the controller's editor view and attaches it to the host window parent; without
        runLoop, the host's frame offers no run loop (as some hosts' frames do not). */
    Vst3View (Vst3Plugin& plugin, unsigned long parent, bool runLoop = true);
    ~Vst3View();
    Vst3View (const Vst3View&) = delete;
    Vst3View& operator= (const Vst3View&) = delete;

    bool opened() const { return attached; }
    /** The view as the host holds it. */
    Steinberg::IPlugView& plugView() { return *view; }
    /** The view's width as it says now. */
    int width() const;
    /** Serves the view's descriptors and timers for about this long. */
    void pump (std::chrono::milliseconds time);

    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    struct Descriptor
    {
        Steinberg::Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point due;
    };
    bool isRegistered (Steinberg::Linux::IEventHandler* handler) const;

    Steinberg::IPlugView* view = nullptr;
    bool attached = false;
    bool offersRunLoop = true;
    std::vector<Descriptor> descriptors;
    std::vector<Timer> timers;
};
} // namespace testsupport
