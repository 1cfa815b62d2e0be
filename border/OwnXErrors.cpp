#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "OwnXErrors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <dlfcn.h>

namespace border
{
namespace
{
using SetHandler = XErrorHandler (*) (XErrorHandler);

std::atomic<::Display*> ownDisplay{ nullptr };
std::atomic<XErrorHandler> previous{ nullptr };

int handle (::Display* display, XErrorEvent* error)
{
    if (display == ownDisplay.load())
        return 0; // a request of the framework's for a window that is gone: nothing to do
    const XErrorHandler next = previous.load();
    return next != nullptr ? next (display, error) : 0;
}

/** Xlib's XSetErrorHandler where Xlib is loaded (the framework loads it for its first window),
    without loading it. */
SetHandler setHandler()
{
    void* xlib = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr)
        return nullptr;
    auto* set = reinterpret_cast<SetHandler> (::dlsym (xlib, "XSetErrorHandler"));
    ::dlclose (xlib); // the framework (or the host) still holds it
    return set;
}

/** Steps back when the library is unloaded, if still in front: a handler left in Xlib would then
    point into unloaded code. One that came in front of ours later is left where it is. */
struct InFront
{
    bool installed = false;
    ~InFront()
    {
        if (! installed)
            return;
        if (const SetHandler set = setHandler())
            if (const XErrorHandler current = set (previous.load()); current != handle)
                set (current);
    }
};
InFront inFront;
} // namespace

void keepOwnXErrors()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    ownDisplay.store (display); // the framework's connection now, should it ever have opened anew
    if (inFront.installed)
        return;
    if (const SetHandler set = setHandler())
    {
        // An error of another connection in the moment before `previous` is stored is ignored
        // rather than passed on.
        previous.store (set (handle));
        inFront.installed = true;
    }
}
} // namespace border
