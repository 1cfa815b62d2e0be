/*
 * Plays a VST3 host's part on Linux. The view gets its frame before it is attached, so it can ask
 * queryInterface for the run loop and register descriptors and timers there. Those calls only fill
 * two vectors; nothing is served until pump polls and dispatches. Handlers run inside pump and may
 * change both vectors, so it walks copies and checks the live lists before each call. Nothing is
 * locked: pump and registration belong on one thread.
 */
#include "Vst3View.h"

#include <algorithm>
#include <poll.h>

using namespace Steinberg;

namespace testsupport
{
tresult PLUGIN_API ComponentHandler::restartComponent (int32)
{
    ++restarts;
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::setDirty (TBool state)
{
    if (state)
        ++dirtyNotices;
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::queryInterface (const TUID wanted, void** obj)
{
    // Each interface is its own base subobject, so the cast selects the matching pointer. FUnknown
    // is reached through IComponentHandler because both bases derive from it. No reference is
    // counted here; the object's owner decides its lifetime.
    if (FUnknownPrivate::iidEqual (wanted, FUnknown::iid) || FUnknownPrivate::iidEqual (wanted, Vst::IComponentHandler::iid))
        *obj = static_cast<Vst::IComponentHandler*> (this);
    else if (FUnknownPrivate::iidEqual (wanted, Vst::IComponentHandler2::iid))
        *obj = static_cast<Vst::IComponentHandler2*> (this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }
    return kResultOk;
}

Vst3View::Vst3View (Vst3Plugin& plugin, unsigned long parent, bool runLoop) : offersRunLoop (runLoop)
{
    view = plugin.getController().createView (Vst::ViewType::kEditor);
    // On this early return attached stays false, but a view that was created is kept for the
    // destructor to release.
    if (view == nullptr || view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
        return;
    view->setFrame (this);
    attached = view->attached (reinterpret_cast<void*> (parent), kPlatformTypeX11EmbedWindowID) == kResultOk;
}

Vst3View::~Vst3View()
{
    if (view == nullptr)
        return;
    // Called while the frame is still set, so the view can still reach the run loop to unregister
    // its handlers.
    if (attached)
        view->removed();
    view->setFrame (nullptr);
    view->release();
}

int Vst3View::width() const
{
    ViewRect size;
    return view != nullptr && view->getSize (&size) == kResultOk ? size.getWidth() : 0;
}

void Vst3View::pump (std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end)
    {
        // Rebuilt on each pass because handlers may have registered or left. With no descriptors,
        // poll simply waits 5 ms, which paces the timers.
        std::vector<pollfd> fds;
        for (const auto& d : descriptors)
            fds.push_back ({ d.fd, POLLIN, 0 });
        ::poll (fds.data(), fds.size(), 5);
        // A handler may unregister itself or others while it runs: serve from a copy.
        const auto serving = descriptors;
        for (size_t i = 0; i < fds.size(); ++i)
            if ((fds[i].revents & POLLIN) != 0 && isRegistered (serving[i].handler))
                serving[i].handler->onFDIsSet (serving[i].fd);
        const auto now = std::chrono::steady_clock::now();
        for (const auto& t : std::vector<Timer> (timers))
        {
            const auto found = std::find_if (timers.begin(), timers.end(), [&t] (const Timer& r) { return r.handler == t.handler; });
            if (found == timers.end() || now < found->due)
                continue;
            // Set before onTimer, which may change the vector and invalidate found. The next time
            // counts from now, so missed ticks are dropped: a 20 ms timer due at 100 and served at
            // 107 is next due at 127.
            found->due = now + found->interval;
            t.handler->onTimer();
        }
    }
}

bool Vst3View::isRegistered (Linux::IEventHandler* handler) const
{
    return std::any_of (descriptors.begin(), descriptors.end(), [handler] (const Descriptor& d) { return d.handler == handler; });
}

tresult PLUGIN_API Vst3View::resizeView (IPlugView* resized, ViewRect* newSize)
{
    // The request is granted at once by handing the size back through onSize; the host's own
    // window is not resized.
    return resized != nullptr && newSize != nullptr ? resized->onSize (newSize) : kInvalidArgument;
}

tresult PLUGIN_API Vst3View::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    descriptors.push_back ({ handler, fd });
    return kResultOk;
}

tresult PLUGIN_API Vst3View::unregisterEventHandler (Linux::IEventHandler* handler)
{
    descriptors.erase (std::remove_if (descriptors.begin(), descriptors.end(),
                                       [handler] (const Descriptor& d) { return d.handler == handler; }),
                       descriptors.end());
    return kResultOk;
}

tresult PLUGIN_API Vst3View::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    // An interval of 0 is raised to 1 ms; the first call comes one interval after registration.
    const std::chrono::milliseconds interval (std::max<Linux::TimerInterval> (1, milliseconds));
    timers.push_back ({ handler, interval, std::chrono::steady_clock::now() + interval });
    return kResultOk;
}

tresult PLUGIN_API Vst3View::unregisterTimer (Linux::ITimerHandler* handler)
{
    timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const Timer& t) { return t.handler == handler; }),
                  timers.end());
    return kResultOk;
}

tresult PLUGIN_API Vst3View::queryInterface (const TUID wanted, void** obj)
{
    if (FUnknownPrivate::iidEqual (wanted, FUnknown::iid) || FUnknownPrivate::iidEqual (wanted, IPlugFrame::iid))
        *obj = static_cast<IPlugFrame*> (this);
    else if (offersRunLoop && FUnknownPrivate::iidEqual (wanted, Linux::IRunLoop::iid))
        *obj = static_cast<Linux::IRunLoop*> (this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }
    return kResultOk;
}
} // namespace testsupport
