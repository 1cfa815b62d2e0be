#pragma once
// The processor's own editor as an LV2 X11 window, embedded in the host's. Edits made in it
// reach the host through the control ports. Its size follows the editor's, and the host's when
// the host resizes it, through the resize interface or by resizing its X window.

#include "Instance.h"

#include "adapter/EditorWindow.h"
#include "adapter/MessageLoop.h"

#include <lv2/ui/ui.h>

namespace lv2
{
/** The host-driven loop, held for a window's whole life. As the window's first base it is made
    before the window's component and let go only after that component is gone: the plug-in's own
    message thread never runs while the window is being made or taken apart (it dispatched pointer
    events to a component in mid-destruction). */
struct HostDrivenLoopHold
{
    juce::SharedResourcePointer<adapter::HostDrivenLoop> loop;
};

class Window : private HostDrivenLoopHold, private adapter::EditorWindow, private juce::AudioProcessorListener
{
public:
    Window (Instance& plugin, void* parent, LV2UI_Write_Function write, LV2UI_Controller controller,
            LV2UI_Widget* widget, const LV2UI_Resize* resize);
    ~Window() override;

    /** Whether the window has an X window to give the host (none without a display). */
    bool shown() const { return getWindowHandle() != nullptr; }
    int idle();
    /** The host gives the window a new size; 0 when it follows. */
    int hostResized (int width, int height) { return adapter::EditorWindow::hostResized (width, height) ? 0 : 1; }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    Instance& instance;
    juce::AudioProcessor& processor;
    const int numControls;
    const LV2UI_Write_Function write;
    const LV2UI_Controller controller;
};
} // namespace lv2
