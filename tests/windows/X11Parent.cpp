/*
 * Gives tests a real X11 window to embed plug-in windows in, and the means to act on it as a host
 * and a user would. Each object holds its own display connection, used for creating, measuring,
 * resizing and reading pixels. Mouse and keyboard input goes through the external xdotool command
 * instead, so it reaches the plug-in as ordinary server events. When no display opens, the
 * constructor returns early, and the methods that use the connection must not be called.
 */
#include "X11Parent.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace testsupport
{
X11Parent::X11Parent (int width, int height, bool unmanaged)
{
    auto* x = XOpenDisplay (nullptr);
    if (x == nullptr)
        return;
    display = x;
    window = XCreateSimpleWindow (x, DefaultRootWindow (x), 0, 0, static_cast<unsigned> (width),
                                  static_cast<unsigned> (height), 0, 0, 0);
    XStoreName (x, window, "plain host");
    if (unmanaged)
    {
        // Override-redirect keeps a window manager from handling the window; it is set before
        // mapping because that is when a manager would step in.
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        XChangeWindowAttributes (x, window, CWOverrideRedirect, &attributes);
    }
    // Selected before mapping, or the MapNotify awaited below could be missed.
    XSelectInput (x, window, StructureNotifyMask);
    XMapRaised (x, window);
    // Shown once the server (and a window manager, if any) has mapped it: only then can it be
    // given the focus.
    XEvent event;
    // Waits at most 200 times 10 ms, about 2 s, then carries on even if no event came.
    for (int waited = 0; waited < 200 && ! XCheckTypedWindowEvent (x, window, MapNotify, &event); ++waited)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
}

X11Parent::~X11Parent()
{
    if (display == nullptr)
        return;
    auto* x = static_cast<Display*> (display);
    // Destroying the window also destroys whatever is still embedded in it.
    XDestroyWindow (x, window);
    XCloseDisplay (x);
}

unsigned long X11Parent::root() const { return DefaultRootWindow (static_cast<Display*> (display)); }

bool X11Parent::xdotool (const std::string& arguments)
{
    // Blocks until the command ends. True means exit status 0, so a missing xdotool gives false.
    return std::system (("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

bool X11Parent::click (int x, int y, int button) const
{
    // The coordinates are relative to this window's top left corner, and the display's real
    // pointer is moved there.
    return xdotool ("mousemove --window " + std::to_string (window) + " " + std::to_string (x) + " "
                    + std::to_string (y) + " click " + std::to_string (button));
}

bool X11Parent::takeFocus() const
{
    auto* x = static_cast<Display*> (display);
    XSetInputFocus (x, window, RevertToParent, CurrentTime);
    XSync (x, False);
    ::Window focus = 0;
    int revertTo = 0;
    XGetInputFocus (x, &focus, &revertTo);
    // Reads the focus back from the server, since XSetInputFocus itself does not report whether it
    // took effect.
    return focus == window;
}

std::array<double, 3> X11Parent::meanColour (int x, int y, int width, int height) const
{
    std::array<double, 3> mean{};
    auto* image = XGetImage (static_cast<Display*> (display), window, x, y, static_cast<unsigned> (width),
                             static_cast<unsigned> (height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return mean;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
        {
            // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: pixel
            // 0x131416 adds 19, 20 and 22.
            const unsigned long pixel = XGetPixel (image, i, j);
            mean[0] += static_cast<double> ((pixel >> 16) & 0xff);
            mean[1] += static_cast<double> ((pixel >> 8) & 0xff);
            mean[2] += static_cast<double> (pixel & 0xff);
        }
    XDestroyImage (image);
    for (auto& channel : mean)
        channel /= static_cast<double> (width * height);
    return mean;
}

std::array<int, 2> X11Parent::sizeOf (unsigned long other) const
{
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry (static_cast<Display*> (display), other, &root, &x, &y, &width, &height, &border, &depth);
    return { static_cast<int> (width), static_cast<int> (height) };
}

void X11Parent::resizeWithinHints (unsigned long embedded, int width, int height) const
{
    auto* d = static_cast<Display*> (display);
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints (d, embedded, &hints, &supplied) != 0)
    {
        if ((hints.flags & PMaxSize) != 0)
            width = std::min (width, hints.max_width), height = std::min (height, hints.max_height);
        // Applied after the maximum, so the minimum wins if the two conflict. With hints of 800 to
        // 1600, a width of 1700 becomes 1600 and 500 becomes 800.
        if ((hints.flags & PMinSize) != 0)
            width = std::max (width, hints.min_width), height = std::max (height, hints.min_height);
    }
    XResizeWindow (d, embedded, static_cast<unsigned> (width), static_cast<unsigned> (height));
    XSync (d, False);
}

bool X11Parent::replaceText (const std::string& text)
{
    // Selects and deletes the old text before typing; the keys go to whichever window has the
    // focus.
    return xdotool ("key ctrl+a BackSpace type --delay 20 '" + text + "'");
}
} // namespace testsupport
