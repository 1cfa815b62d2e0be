#pragma once
// Everything the QF.SEND window shows: wordmark, name field, send meter, listener count.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
class SendView : public juce::Component, private juce::TextEditor::Listener
{
public:
    SendView();
    void paint (juce::Graphics& g) override;

    /** Shows a name in the field, whole: the type shrinks until the longest name fits. */
    void showName (const juce::String& name);

    static constexpr int kMaxNameChars = 16;
    static constexpr float kNameFontSize = 16.0f,
                           kSmallestNameFontSize = 7.0f; // sixteen of the widest letter still fit

    juce::TextEditor nameField;
    float levelDb = -100.0f; // level of the sent signal, written by the editor's poll
    int listeners = 0;       // QF.8526 instances reading this sender, written by the poll

private:
    void textEditorTextChanged (juce::TextEditor&) override { fitName(); }
    void fitName();
};
} // namespace ui
