#include "EditorWindow.h"

#include "border/OwnXErrors.h"
#include "border/WindowLimit.h"

#include <algorithm>

namespace adapter
{
namespace
{
/** How often the window's controls catch up with what the host set: a frame of a 60 Hz screen. */
constexpr int kWhileShownHz = 60;
} // namespace

EditorWindow::EditorWindow (juce::AudioProcessor& processor, std::function<void (int, int)> ask,
                            std::function<void()> shown)
    : editor (processor.createEditor()), // a window of its own, however many the host opens
      askHost (std::move (ask)), whileShown (std::move (shown))
{
    setOpaque (true);
    if (editor != nullptr)
    {
        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
    }
    fitToEditor();
    if (whileShown != nullptr)
        startTimerHz (kWhileShownHz);
}

EditorWindow::~EditorWindow()
{
    stopTimer();
    if (editor != nullptr)
        editor->removeComponentListener (this);
    editor.reset();
    removeFromDesktop();
}

void EditorWindow::show (void* parent)
{
    // Not resizable, the framework pins the X window's size hints to its size, and hosts that
    // resize the X window themselves (suil's wrappers, Ardour's among them) keep to them.
    addToDesktop (isOneSize() ? 0 : juce::ComponentPeer::windowIsResizable, parent);
    border::keepOwnXErrors(); // the host may destroy the parent before it closes us
    setVisible (true);
}

bool EditorWindow::isOneSize() const
{
    const auto* rules = editor != nullptr ? editor->getConstrainer() : nullptr;
    return editor == nullptr
        || (rules != nullptr && rules->getMinimumWidth() == rules->getMaximumWidth()
            && rules->getMinimumHeight() == rules->getMaximumHeight());
}

juce::Rectangle<int> EditorWindow::largest() const
{
    const auto* rules = editor != nullptr ? editor->getConstrainer() : nullptr;
    return border::largestWindow (rules != nullptr
                                      ? juce::Rectangle<int> (rules->getMaximumWidth(), rules->getMaximumHeight())
                                      : juce::Rectangle<int>());
}

bool EditorWindow::hostResized (int width, int height)
{
    if (isOneSize() || width <= 0 || height <= 0)
        return false;
    const auto limit = largest();
    setSize (std::min (width, limit.getWidth()), std::min (height, limit.getHeight()));
    return true;
}

void EditorWindow::setContentScale (float scale)
{
    if (editor == nullptr)
        return;
    editor->setScaleFactor (scale);
    fitToEditor();
}

juce::Rectangle<int> EditorWindow::editorArea() const
{
    return getLocalArea (editor.get(), editor->getLocalBounds()).withPosition (0, 0);
}

void EditorWindow::resized()
{
    // Sized by the host, through its own call or by resizing the X window: the editor fits its
    // panel into whatever it is given, and the host already knows the size.
    const auto limit = largest();
    const auto area =
        getLocalBounds().withSize (std::min (getWidth(), limit.getWidth()), std::min (getHeight(), limit.getHeight()));
    if (isOneSize() || editorArea() == area)
        return;
    const juce::ScopedValueSetter<bool> fromHost (followingHost, true);
    editor->setBounds (editor->getLocalArea (this, area).withPosition (0, 0));
}

void EditorWindow::fitToEditor()
{
    if (editor == nullptr || followingHost)
        return;
    const auto area = editorArea();
    setSize (area.getWidth(), area.getHeight());
    if (askHost != nullptr)
        askHost (getWidth(), getHeight());
}

void EditorWindow::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        fitToEditor();
}
} // namespace adapter
