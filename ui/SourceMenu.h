#pragma once
// The floating panel in which the compressor's key source is picked and the key delay set.
// It holds only what it shows; the owner fills it and reacts to its three callbacks. Escape, or
// the keyboard focus going elsewhere (another window), closes it choosing nothing.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <limits>

namespace ui
{
struct KeySource
{
    juce::String name;  // as published on the key bus; handed back when picked
    float level = 0.0f; // activity 0..1, for the dot's opacity
};

class SourceMenu : public juce::Component
{
public:
    SourceMenu() { setWantsKeyboardFocus (true); }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusLost (FocusChangeType cause) override;

    /** Hides the menu, choosing nothing, and tells the owner. */
    void dismiss();

    void drawRow (juce::Graphics& g, float y, const juce::String& name, const juce::String& sub, bool selected,
                  int index, float level);

    /** The next preset delay above (up) or below the given one, rounded to 0.1 ms, 0..250. */
    static float stepDelay (float delay, bool up);

    /** Menu height for n senders at the fixed width, at most maxHeight: a longer list scrolls. */
    static int heightFor (int numSources, int maxHeight = std::numeric_limits<int>::max());

    /** Fills the sender list, scrolled to its top. */
    void setSources (const juce::Array<KeySource>& list);

    /** How far the sender list is scrolled, in pixels, and how far it can be. */
    int getListScroll() const noexcept { return listScroll; }
    int maxListScroll() const noexcept;

    static constexpr int kWidth = 214;
    static constexpr int kDelayRow = -10, kSidechainRow = -1, kNoRow = -3, kOutside = -2;
    static constexpr float kMaxDelayMs = 250.0f;

    std::function<void (const juce::String&)> onPick;
    std::function<void()> onClose;
    std::function<void (float)> onDelay;
    float delayMs = 0.0f;
    /** The delay the key bus can honour at the host's rate; a shorter one than delayMs is shown. */
    float heldDelayMs = kMaxDelayMs;
    int hoverRow = kOutside;
    int delayRowY = 10000; // far outside until the first paint places the row
    juce::Array<KeySource> sources;
    juce::String currentName;

private:
    int listScroll = 0;
    int dragStartScroll = 0;
    bool dragged = false;
    int rowAt (int x, int y) const;
    int listHeight() const noexcept;
    bool inList (int y) const noexcept;
    void scrollListTo (int pixels);
    void setDelay (float newDelay);
    void pick (const juce::String& name);
};
} // namespace ui
