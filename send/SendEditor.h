#pragma once
// The QF.SEND window: the name the sender publishes under, a meter of what it sends and how many
// QF.8526 instances listen. Polls its processor 20 times a second.

#include "SendProcessor.h"
#include "ui/HostActivity.h"
#include "ui/SendView.h"

class QFSendEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit QFSendEditor (QFSendProcessor& p);
    ~QFSendEditor() override;

    void resized() override;
    void timerCallback() override;

    static constexpr int kWidth = 380, kHeight = 132, kRefreshMs = 50;

    QFSendProcessor& processor;
    ui::SendView view;

private:
    void showProcessorName();

    ui::HostActivity host{ ui::HostActivity::ticksForHalfASecond (kRefreshMs) };
};
