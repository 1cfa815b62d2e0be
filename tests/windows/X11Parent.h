#pragma once
// A host's own top-level window on the X display, into which a plug-in embeds its window, and
// the user's hand: pointer, wheel and keys sent through the display's test extension by xdotool.

#include <array>
#include <string>

namespace testsupport
{
class X11Parent
{
public:
    /** unmanaged: a window the window manager leaves alone (it neither places it nor moves the
        focus back from it), as a pop-up is. */
    X11Parent (int width, int height, bool unmanaged = false);
    ~X11Parent();
    X11Parent (const X11Parent&) = delete;
    X11Parent& operator= (const X11Parent&) = delete;

    bool opened() const { return display != nullptr; }
    unsigned long id() const { return window; }
    /** The display's root window: the parent some hosts give a plug-in's window. */
    unsigned long root() const;

    /** Runs xdotool with these arguments; false when it fails. */
    static bool xdotool (const std::string& arguments);
    /** Clicks (button 1) or turns the wheel (4 up, 5 down) at a point of this window. */
    bool click (int x, int y, int button = 1) const;
    /** Types text into whatever holds the keyboard focus, after selecting all there is. */
    static bool replaceText (const std::string& text);

    /** Takes the keyboard focus, as a host's window does when the user clicks into it; false
        when the display kept it elsewhere. */
    bool takeFocus() const;

    /** The mean red, green and blue (0..255) of an area of this window as it shows now. */
    std::array<double, 3> meanColour (int x, int y, int width, int height) const;
    /** The size of any X window, as the X server has it. */
    std::array<int, 2> sizeOf (unsigned long window) const;
    /** Resizes an embedded window as GTK hosts' wrappers do (suil's): the size kept within the
        window's own minimum and maximum size hints, then the X window resized. */
    void resizeWithinHints (unsigned long embedded, int width, int height) const;

private:
    void* display = nullptr;
    unsigned long window = 0;
};
} // namespace testsupport
