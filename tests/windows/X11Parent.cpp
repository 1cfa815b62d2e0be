#include "X11Parent.h"

#include <X11/Xlib.h>
#include <cstdlib>

namespace testsupport
{
X11Parent::X11Parent (int width, int height)
{
    auto* x = XOpenDisplay (nullptr);
    if (x == nullptr)
        return;
    display = x;
    window = XCreateSimpleWindow (x, DefaultRootWindow (x), 0, 0, static_cast<unsigned> (width),
                                  static_cast<unsigned> (height), 0, 0, 0);
    XStoreName (x, window, "plain host");
    XMapRaised (x, window);
    XSync (x, False);
}

X11Parent::~X11Parent()
{
    if (display == nullptr)
        return;
    auto* x = static_cast<Display*> (display);
    XDestroyWindow (x, window);
    XCloseDisplay (x);
}

bool X11Parent::xdotool (const std::string& arguments)
{
    return std::system (("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

bool X11Parent::click (int x, int y, int button) const
{
    return xdotool ("mousemove --sync --window " + std::to_string (window) + " " + std::to_string (x) + " "
                    + std::to_string (y) + " click " + std::to_string (button));
}

bool X11Parent::replaceText (const std::string& text)
{
    return xdotool ("key ctrl+a BackSpace type --delay 20 '" + text + "'");
}
} // namespace testsupport
