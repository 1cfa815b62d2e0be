#include "Window.h"

#include "border/OwnXErrors.h"
#include "border/WindowLimit.h"

#include <algorithm>

namespace lv2
{
Window::Window (Instance& plugin, void* parent, LV2UI_Write_Function writeFunction, LV2UI_Controller host,
                LV2UI_Widget* widget, const LV2UI_Resize* resizeFeature)
    : processor (plugin.getProcessor()), numControls (plugin.getPorts().numControls), write (writeFunction),
      controller (host), resize (resizeFeature),
      editor (processor.createEditor()) // a window of its own, however many the host opens
{
    setOpaque (true);
    if (editor != nullptr)
    {
        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
    }
    fitToEditor();
    // Not resizable, the framework pins the X window's size hints to its size, and hosts that
    // resize the X window themselves (suil's wrappers, Ardour's among them) keep to them.
    addToDesktop (isOneSize() ? 0 : juce::ComponentPeer::windowIsResizable, parent);
    border::keepOwnXErrors(); // the host may destroy the parent before it closes us
    *widget = getWindowHandle();
    setVisible (true);
    processor.addListener (this);
}

Window::~Window()
{
    processor.removeListener (this);
    if (editor != nullptr)
        editor->removeComponentListener (this);
    editor.reset();
    removeFromDesktop();
}

int Window::idle()
{
    loop->dispatchPending();
    return 0;
}

bool Window::isOneSize() const
{
    const auto* rules = editor != nullptr ? editor->getConstrainer() : nullptr;
    return editor == nullptr
        || (rules != nullptr && rules->getMinimumWidth() == rules->getMaximumWidth()
            && rules->getMinimumHeight() == rules->getMaximumHeight());
}

juce::Rectangle<int> Window::largest() const
{
    const auto* rules = editor != nullptr ? editor->getConstrainer() : nullptr;
    return border::largestWindow (rules != nullptr
                                      ? juce::Rectangle<int> (rules->getMaximumWidth(), rules->getMaximumHeight())
                                      : juce::Rectangle<int>());
}

int Window::hostResized (int width, int height)
{
    if (isOneSize() || width <= 0 || height <= 0)
        return 1;
    const auto limit = largest();
    setSize (std::min (width, limit.getWidth()), std::min (height, limit.getHeight()));
    return 0;
}

void Window::resized()
{
    // Sized by the host, through the resize interface or by resizing the X window: the editor
    // fits its panel into whatever it is given, and the host already knows the size.
    const auto limit = largest();
    const auto area =
        getLocalBounds().withSize (std::min (getWidth(), limit.getWidth()), std::min (getHeight(), limit.getHeight()));
    if (isOneSize() || editor->getBounds() == area)
        return;
    const juce::ScopedValueSetter<bool> fromHost (followingHost, true);
    editor->setBounds (area);
}

void Window::fitToEditor()
{
    if (editor == nullptr || followingHost)
        return;
    setSize (editor->getWidth(), editor->getHeight());
    if (resize != nullptr && resize->ui_resize != nullptr)
        resize->ui_resize (resize->handle, getWidth(), getHeight());
}

void Window::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        fitToEditor();
}

void Window::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    // Only the window's own edits: changes the audio thread applies came from the host's ports.
    if (index >= numControls || ! juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;
    const float plain = toPlain (*processor.getParameters().getUnchecked (index), value);
    write (controller, static_cast<uint32_t> (index), sizeof (float), 0, &plain);
}
} // namespace lv2
