/*
 * Shows the processor's editor inside the host's window and sends the user's edits to the host as
 * control port values. The host's idle calls run the framework's waiting messages through the
 * loop, and edits made there return through the parameter listener, which writes them out.
 */
#include "Window.h"

namespace lv2
{
Window::Window (Instance& plugin, void* parent, LV2UI_Write_Function writeFunction, LV2UI_Controller host,
                LV2UI_Widget* widget, const LV2UI_Resize* resize)
    : adapter::EditorWindow (
        plugin.getProcessor(),
        [resize] (int width, int height)
        {
            if (resize != nullptr && resize->ui_resize != nullptr)
                resize->ui_resize (resize->handle, width, height);
        },
        [&plugin] { plugin.tellPortValues(); }), // the controls follow the host's ports
      instance (plugin), processor (plugin.getProcessor()), numControls (plugin.getPorts().numControls),
      write (writeFunction), controller (host)
{
    show (parent);
    *widget = getWindowHandle();
    // Added after show, so parameter changes made while the editor opens are not written to the
    // host.
    processor.addListener (this);
}

Window::~Window() { processor.removeListener (this); }

int Window::idle()
{
    loop->dispatchPending();
    return 0;
}

void Window::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    // Only the window's own edits: what the ports set came from the host.
    if (index >= numControls || instance.tellingPorts() || ! juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;
    // The listener gets a normalised value, but the port carries plain units. Control ports come
    // first in parameter order, so the parameter's index is the port's; protocol 0 means a single
    // float.
    const float plain = toPlain (*processor.getParameters().getUnchecked (index), value);
    write (controller, static_cast<uint32_t> (index), sizeof (float), 0, &plain);
}
} // namespace lv2
