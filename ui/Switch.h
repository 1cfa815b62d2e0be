#pragma once
// The two-way toggle of the compressor window: two words over a small push switch whose lamp
// glows when on. Right-click or Control-click never toggles; it runs onContextClick instead.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
class Switch : public juce::Button
{
public:
    Switch (juce::String offText, juce::String onText);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    std::function<void()> onContextClick;
    juce::String offText;
    juce::String onText;

private:
    static bool isContextClick (const juce::MouseEvent& e);
};
} // namespace ui
