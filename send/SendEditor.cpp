/*
 * Lets the user rename the sender and refreshes the window on a timer. Typing goes straight to the
 * processor's setName, while each tick reads the name, level and slot back from the processor and
 * repaints the view.
 */
#include "SendEditor.h"

#include <cmath>

QFSendEditor::QFSendEditor (QFSendProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    addAndMakeVisible (view);
    view.showName (processor.getSendName());
    // Passes on unfinished text too, so the field can differ from the cleaned name until return or
    // loss of focus shows it.
    view.nameField.onTextChange = [this] { processor.setName (view.nameField.getText(), true); };
    view.nameField.onReturnKey = [this]
    {
        showProcessorName();
        view.nameField.giveAwayKeyboardFocus();
    };
    view.nameField.onFocusLost = [this] { showProcessorName(); };
    setResizeLimits (kWidth, kHeight, kWidth, kHeight); // one size, whoever resizes the window
    setSize (kWidth, kHeight);
    startTimer (kRefreshMs);
}

QFSendEditor::~QFSendEditor() { stopTimer(); }

void QFSendEditor::showProcessorName() { view.showName (processor.getSendName()); }

void QFSendEditor::resized() { view.setBounds (getLocalBounds()); }

void QFSendEditor::timerCallback()
{
    // While the user types, a rename from the host must not overwrite the field.
    if (! view.nameField.hasKeyboardFocus (true) && view.nameField.getText() != processor.getSendName())
        showProcessorName();

    const float level = host.running (processor.getProcessedBlocks()) ? processor.getInputLevel() : 0.0f;
    // A level of 0.5 reads about -6 dB; silence or a stopped host gives the -100 floor without
    // taking the logarithm of zero.
    view.levelDb = level > 0.0f ? std::max (-100.0f, 20.0f * std::log10 (level)) : -100.0f;

    const keybus::Slot* slot = processor.currentSlot();
    view.listeners = slot != nullptr ? keybus::countListeners (*slot, keybus::nowMs()) : 0;
    view.repaint();
}
