#pragma once
// Everything the QF.SEND window shows: wordmark, name field, send meter, listener count.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
class SendView : public juce::Component
{
public:
    SendView();
    void paint (juce::Graphics& g) override;

    static constexpr int kMaxNameChars = 16;

    juce::TextEditor nameField;
    float levelDb = -100.0f; // level of the sent signal, written by the editor's poll
    int listeners = 0;       // QF.8526 instances reading this sender, written by the poll
};
} // namespace ui
