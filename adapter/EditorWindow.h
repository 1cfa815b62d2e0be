#pragma once
// The processor's own editor in a window embedded in the host's, as both plug-in formats show
// it. Its size follows the editor's (the host is asked to follow) and the host's when the host
// resizes it; a host never makes it larger than the screens show.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace adapter
{
class EditorWindow : public juce::Component, private juce::ComponentListener, private juce::Timer
{
public:
    /** askHost: called with the window's new size when the editor changes it; whileShown: called
        many times a second while the window exists (the controls follow what it tells them).
        Message thread. */
    EditorWindow (juce::AudioProcessor& processor, std::function<void (int, int)> askHost,
                  std::function<void()> whileShown = nullptr);
    ~EditorWindow() override;

    /** Puts the window into the host's X window parent and shows it. */
    void show (void* parent);
    /** The host gives the window a new size; false when the window keeps its own. */
    bool hostResized (int width, int height);
    /** An editor that takes one size only makes a window of that size. */
    bool isOneSize() const;
    /** The largest size: what the screens together show, or the editor at its largest where that
        is more (a host asking for more gets that, not a picture of the size it asked for).
        Without a display's answer, an 8K screen. */
    juce::Rectangle<int> largest() const;
    /** Draws the editor at the desktop's content scale; the window follows its new size. */
    void setContentScale (float scale);

private:
    void resized() override;
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override;
    void fitToEditor();
    juce::Rectangle<int> editorArea() const;
    void timerCallback() override { whileShown(); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    const std::function<void (int, int)> askHost;
    const std::function<void()> whileShown;
    bool followingHost = false;
};
} // namespace adapter
