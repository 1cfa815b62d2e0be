#pragma once
// The rotary control of the compressor window: a knurled knob with a pointer, a caption that
// shows the value while hovered, and a fixed scale. Value handling and attachments are the
// slider's own.

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace ui
{
struct ScaleMark
{
    float pos = 0.0f;  // position on the sweep, 0 (fully counter-clockwise) to 1
    juce::String text; // empty: a tick without text
};

/** One mark per (value, text) pair, placed by the range's own mapping. */
std::vector<ScaleMark> marksFor (const juce::NormalisableRange<float>& range,
                                 std::initializer_list<std::pair<float, const char*>> list);

class Knob : public juce::Slider
{
public:
    Knob (juce::String label, std::vector<ScaleMark> marks, float radius);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    static constexpr int kDragPixels = 260;
    static constexpr int kFineDragPixels = 1400;

    juce::String label;
    std::vector<ScaleMark> marks;
    float radius;

private:
    bool mouseInside = false; // followed through enter and exit, so hover needs no real pointer
};
} // namespace ui
