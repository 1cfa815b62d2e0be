#pragma once
// Where the framework's messages run inside an LV2 host, which has no message loop for us: on a
// thread of the plug-in's own while no window is open, and in the host's idle calls on its
// interface thread while one is.

#include <juce_events/juce_events.h>

namespace lv2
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

    /** Runs the messages waiting; the host's idle call. */
    void dispatchPending();

private:
    juce::SharedResourcePointer<MessageThread> thread;
};
} // namespace lv2
