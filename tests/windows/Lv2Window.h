#pragma once
// A plug-in's LV2 window as a plain host opens it: embedded in the host's window, given the
// instance, driven by the host's idle calls, its size requests recorded.

#include "support/Lv2Plugin.h"

#include <lv2/ui/ui.h>

namespace testsupport
{
class Lv2Window
{
public:
    Lv2Window (const char* binary, Lv2Plugin& plugin, unsigned long parent);
    ~Lv2Window();
    Lv2Window (const Lv2Window&) = delete;
    Lv2Window& operator= (const Lv2Window&) = delete;

    bool opened() const { return handle != nullptr; }
    /** The host's idle call: the window handles what happened since the last one. */
    void idle();
    /** The host resizing the window through its resize interface; false when it does not follow. */
    bool resizeTo (int width, int height);
    /** The window's own X window. */
    unsigned long widgetId() const { return widget; }

    int requestedWidth = 0, requestedHeight = 0; // the last size the window asked for

private:
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    const LV2UI_Resize* resizeInterface = nullptr;
    unsigned long widget = 0;
    LV2UI_Resize resize{ this, [] (LV2UI_Feature_Handle h, int width, int height)
    {
        auto* self = static_cast<Lv2Window*> (h);
        self->requestedWidth = width;
        self->requestedHeight = height;
        return 0;
    } };
};
} // namespace testsupport
