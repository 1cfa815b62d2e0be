#pragma once
// The floating panel in which the compressor's key source is picked and the key delay set.
// It holds only what it shows; the owner fills it and reacts to its three callbacks.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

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
    SourceMenu() = default;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    void drawRow (juce::Graphics& g, float y, const juce::String& name, const juce::String& sub, bool selected,
                  int index, float level);

    /** The next preset delay above (up) or below the given one, rounded to 0.1 ms, 0..250. */
    static float stepDelay (float delay, bool up);

    /** Menu height for n senders at the fixed width. */
    static int heightFor (int numSources);

    static constexpr int kWidth = 196;
    static constexpr int kDelayRow = -10, kSidechainRow = -1, kNoRow = -3, kOutside = -2;
    static constexpr float kMaxDelayMs = 250.0f;

    std::function<void (const juce::String&)> onPick;
    std::function<void()> onClose;
    std::function<void (float)> onDelay;
    float delayMs = 0.0f;
    int hoverRow = kOutside;
    int delayRowY = 10000; // far outside until the first paint places the row
    juce::Array<KeySource> sources;
    juce::String currentName;

private:
    int rowAt (int x, int y) const;
    void setDelay (float newDelay);
    void pick (const juce::String& name);
};
} // namespace ui
