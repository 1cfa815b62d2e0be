#pragma once
// Where the framework's messages run inside a plug-in host, which runs no message loop for us: on a
// thread of the plug-in's own while no window is open, and on the host's interface thread while
// one is (its idle calls in LV2, its run loop's timer in VST3).

#include <juce_events/juce_events.h>

namespace adapter
{
class MessageThread : private juce::Thread
{
public:
    MessageThread();
    ~MessageThread() override;

    void start();
    void stop();

private:
    void run() override;
    juce::WaitableEvent started;
};

/** Held by each open window: the thread that creates it becomes the message thread. */
class HostDrivenLoop
{
public:
    HostDrivenLoop();
    ~HostDrivenLoop();

    /** Runs the messages waiting; the host's idle call or timer. */
    void dispatchPending();

private:
    juce::SharedResourcePointer<MessageThread> thread;
};
} // namespace adapter
